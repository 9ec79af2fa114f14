#pragma once

// A cache of one computed list of the drawer (its rows, counts or tabs): the list stays
// until the object it was computed from is replaced or another input changes. The source
// is compared by identity (the same list object, not an equal one); the signature, a
// record of every other input, by value.

#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace projecao {

// Qt's implicitly shared containers are the same object when they share their storage.
template <typename X>
requires requires(const X& a, const X& b) {
    a.isSharedWith(b);
}
bool mesmoObjeto(const X& a, const X& b) {
    return a.isSharedWith(b) && a.size() == b.size();
}
template <typename X> bool mesmoObjeto(const std::shared_ptr<X>& a, const std::shared_ptr<X>& b) {
    return a == b;
}

} // namespace projecao

template <typename T, typename Fonte, typename Assinatura> class ProjecaoDaLista {
public:
    // The stored list when `fonte` is the stored object, `assinatura` equals the stored one and a
    // list is stored; else `calcular()`'s result, stored with both. The answer shares the
    // stored list: changing it detaches the caller's copy and never the stored one.
    QList<T> obter(const Fonte& fonte, const Assinatura& assinatura,
                   const std::function<QList<T>()>& calcular) {
        if (_valor && _fonte && projecao::mesmoObjeto(*_fonte, fonte) && _assinatura &&
            *_assinatura == assinatura)
            return *_valor;
        QList<T> novo = calcular();
        novo.squeeze();
        _valor = std::move(novo);
        // Holding the source keeps its storage alive, so no later object can take its address.
        _fonte = fonte;
        _assinatura = assinatura;
        return *_valor;
    }

    // The next obter() computes again, whatever its arguments.
    void invalidar() {
        _fonte.reset();
        _assinatura.reset();
        _valor.reset();
    }

private:
    std::optional<Fonte> _fonte;
    std::optional<Assinatura> _assinatura;
    std::optional<QList<T>> _valor;
};
