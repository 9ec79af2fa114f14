#pragma once

// The root's smaller parts that live until the process ends, each made on first use by the
// function its wing's root file names; retiring a root makes every one of them again.
// The one replaced is retired: kept, not destroyed, until its holder goes (at static
// destruction, or never for a holder that is never freed), as work a case left running (a
// fetch, a screen's lookup) may still resume on it. A holder made on first use goes at static
// destruction before whatever was first made after it: what a part keeps a reference to is
// reached before its holder is made (a maker capturing it), so it still goes after the part.
// A holder made `soPorTeste` is left out of a root's retiring: only the test seams that name it
// (raiz/partes_refeitas.h) make its part again.

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

class ParteDaRaiz {
public:
    ParteDaRaiz(const ParteDaRaiz&) = delete;
    ParteDaRaiz& operator=(const ParteDaRaiz&) = delete;
    // The current one retired; the next use makes a new one.
    virtual void refazer() = 0;

protected:
    // Listed for a root's retiring under `tipo`; not listed without one.
    explicit ParteDaRaiz(std::optional<std::type_index> tipo);
    virtual ~ParteDaRaiz();

private:
    std::optional<std::type_index> _tipo;
};

enum class RefeitaPor { raiz, soPorTeste };

// The step of a QObject one retired that leaves it telling no one anything more.
template <class T> void desligarAposentada(T& aposentada) {
    QObject::disconnect(&aposentada, nullptr, nullptr, nullptr);
}

template <class T> class ParteFeitaNoUso final : public ParteDaRaiz {
public:
    // `aoAposentar`, when given, stops what the one retired still runs (as the shutdown would).
    explicit ParteFeitaNoUso(std::function<std::unique_ptr<T>()> fazer,
                             std::function<void(T&)> aoAposentar = {}, RefeitaPor por = RefeitaPor::raiz)
        : ParteDaRaiz(por == RefeitaPor::raiz ? std::optional<std::type_index>(typeid(T)) : std::nullopt),
          _fazer(std::move(fazer)), _aoAposentar(std::move(aoAposentar)) {}

    T& operator*() {
        if (!_atual) _atual = _fazer();
        return *_atual;
    }
    // Made yet: a part never asked for is not made just to be looked at.
    T* feita() const { return _atual.get(); }
    void refazer() override {
        if (!_atual) return;
        if (_aoAposentar) _aoAposentar(*_atual);
        _aposentadas.push_back(std::move(_atual));
    }
    // The current one retired, as refazer does, and `nova` (made otherwise than by the maker: a
    // test's configuration) in its place.
    void substituir(std::unique_ptr<T> nova) {
        refazer();
        _atual = std::move(nova);
    }

private:
    std::function<std::unique_ptr<T>()> _fazer;
    std::function<void(T&)> _aoAposentar;
    std::unique_ptr<T> _atual;
    std::vector<std::unique_ptr<T>> _aposentadas;
};

// A root's retiring: every part made so far is made again.
void refazerPartesDaRaiz();
// Test-only: the part of type `tipo` made again (nothing when none was made yet).
void refazerParteDaRaiz(std::type_index tipo);
template <class T> void refazerParteDaRaiz() {
    refazerParteDaRaiz(std::type_index(typeid(T)));
}
