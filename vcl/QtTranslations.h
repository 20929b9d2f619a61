// Qt's own texts (the file choosers, the standard buttons, the context menus) in the
// system's language, for the teacher's windows. The quiz's window never loads them: its
// buttons and error texts stay the ones it was designed with.
#pragma once

namespace vcl {

// Installs Qt's translation for the first of the system's languages that Qt has one for
// (from LANGUAGE, LC_ALL, LC_MESSAGES or LANG). Returns false when there is none, and
// Qt's texts stay English. Call it once the application object exists.
bool installQtTranslations();

} // namespace vcl
