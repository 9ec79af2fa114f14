#pragma once

// Requests leave in the order they were asked for, even when one of them is held back before
// it leaves (a large body encoded off the interface thread): each takes its place when asked,
// and goes only after every earlier place went or gave up. The line only orders; the waiting
// work itself runs side by side.

#include <QCoro/QCoroTask>

#include <memory>

class MarcoDaFila;

class FilaDeSaida {
public:
    class Vez {
    public:
        Vez(Vez&&) noexcept = default;
        Vez& operator=(Vez&&) = delete;
        Vez(const Vez&) = delete;
        // A place dropped without passing lets the next ones go (a request that failed first).
        ~Vez();
        // Resumes once every earlier place has passed (at once when they all did).
        QCoro::Task<> aguardar() const;
        // This place has left; the next one may go. Passing twice does nothing.
        void passar();

    private:
        friend class FilaDeSaida;
        Vez(std::shared_ptr<MarcoDaFila> anterior, std::shared_ptr<MarcoDaFila> propria);
        std::shared_ptr<MarcoDaFila> _anterior;
        std::shared_ptr<MarcoDaFila> _propria;
    };

    // A place behind every place taken before.
    Vez entrar();

private:
    std::shared_ptr<MarcoDaFila> _ultima;
};
