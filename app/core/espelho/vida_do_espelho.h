#pragma once

// How long the account mirror's memory lives. Its work waits on the network and the
// database for as long as a server takes to answer; an owner that replaces the mirror
// meanwhile retires it instead of freeing it. A retired mirror stays allocated until the
// last of its coroutines ends, and its passes stop at their next step, writing nothing
// more. Every coroutine of the mirror holds a `Uso` for as long as its frame lives.

#include <memory>

class EspelhoDaConta;

namespace vida_do_espelho {

class Uso {
public:
    explicit Uso(EspelhoDaConta* espelho);
    ~Uso();
    Uso(const Uso&) = delete;
    Uso& operator=(const Uso&) = delete;

private:
    EspelhoDaConta* _espelho;
};

// Frees the mirror now when none of its coroutines runs, else when the last one ends.
void aposentar(std::unique_ptr<EspelhoDaConta> espelho);
bool aposentado(const EspelhoDaConta* espelho);
// Some coroutine of the mirror has not ended yet.
bool emUso(const EspelhoDaConta* espelho);

} // namespace vida_do_espelho
