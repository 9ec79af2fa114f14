#pragma once

// The process's life as the central state's services read it: whether the window is in front
// and whether the program is closing. One port; the root answers it once.

class VidaDoProcesso {
public:
    virtual ~VidaDoProcesso() = default;
    // The window is in front (no desktop notice for a finished answer).
    virtual bool emPrimeiroPlano() const = 0;
    // Set by the shutdown and never cleared: no new turn, drain or automatic work starts.
    virtual bool encerrando() const = 0;
};
