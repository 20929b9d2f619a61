// Znanimetr: a multiple-choice test in one window.
#include "vcl/TApplication.h"
#include "window/Form1Design.h"

int main(int argc, char** argv)
{
    vcl::TApplication application(argc, argv);
    application.initialize();
    application.createForm(window::createForm1);
    return application.run();
}
