#pragma once

#include <QList>
#include <QSet>

// A set that keeps only the last `limite` values put in it: for what a long session marks once
// per answer or message and asks again only of the recent ones, so the marks do not pile up.
template <typename T>
class ConjuntoRecente {
public:
    explicit ConjuntoRecente(qsizetype limite) : _limite(limite) {}

    bool contains(const T& valor) const { return _valores.contains(valor); }
    void insert(const T& valor) {
        if (_valores.contains(valor)) return;
        _valores.insert(valor);
        _ordem.append(valor);
        while (_ordem.size() > _limite)
            _valores.remove(_ordem.takeFirst());
    }
    void clear() {
        _valores.clear();
        _ordem.clear();
    }
    qsizetype size() const { return _valores.size(); }

private:
    qsizetype _limite;
    QSet<T> _valores;
    QList<T> _ordem;
};
