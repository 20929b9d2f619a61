// One visitor of a variant from one handler per alternative.
#pragma once

namespace app {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for clang before 17, which deduces no aggregate's arguments (clang-tidy).
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace app
