/*
 * Pins down when a cached projection of a list is computed again. Calls to obter pass a source, a
 * signature and a function, and the counter shows whether that function ran. The stored result is
 * reused while the source is the same shared object and the signature is equal, and invalidar
 * drops it. Equal contents in another object do not count as the same source.
 */
#include "core/conversas/projecao_da_lista.h"

#include "apoio/impressao.h"

#include <QMap>
#include <QVariantList>

#include <gtest/gtest.h>

namespace {

// The function returned by de holds a pointer to this counter, so the counter must outlive it. The
// source is captured by value.
struct Contador {
    int calculos = 0;
    std::function<QList<int>()> de(const QList<int>& fonte, int extra) {
        return [this, fonte, extra] {
            ++calculos;
            QList<int> r;
            for (int x : fonte)
                r << x + extra;
            return r;
        };
    }
};

} // namespace

TEST(ProjecaoDaLista, KeepsTheListUntilTheSourceObjectOrTheSignatureChanges) {
    ProjecaoDaLista<int, QList<int>, QVariantList> p;
    Contador c;
    const QList<int> fonte{1, 2, 3};
    EXPECT_EQ(p.obter(fonte, {u"a"_qs}, c.de(fonte, 10)), (QList<int>{11, 12, 13}));
    EXPECT_EQ(p.obter(fonte, {u"a"_qs}, c.de(fonte, 10)), (QList<int>{11, 12, 13}));
    EXPECT_EQ(c.calculos, 1);
    // A copy shares the same object.
    const QList<int> copia = fonte;
    p.obter(copia, {u"a"_qs}, c.de(copia, 10));
    EXPECT_EQ(c.calculos, 1);

    // An equal list that is another object counts as another source.
    QList<int> outra{1, 2, 3};
    outra.detach();
    p.obter(outra, {u"a"_qs}, c.de(outra, 10));
    EXPECT_EQ(c.calculos, 2);

    // Another signature.
    EXPECT_EQ(p.obter(outra, {u"b"_qs}, c.de(outra, 20)), (QList<int>{21, 22, 23}));
    EXPECT_EQ(c.calculos, 3);
}

TEST(ProjecaoDaLista, InvalidateComputesAgainWithTheSameArguments) {
    ProjecaoDaLista<int, QList<int>, QVariantList> p;
    Contador c;
    const QList<int> fonte{5};
    p.obter(fonte, {1}, c.de(fonte, 0));
    p.invalidar();
    p.obter(fonte, {1}, c.de(fonte, 0));
    EXPECT_EQ(c.calculos, 2);
}

TEST(ProjecaoDaLista, TheAnswerCannotChangeTheStoredList) {
    ProjecaoDaLista<int, QList<int>, QVariantList> p;
    Contador c;
    const QList<int> fonte{1};
    QList<int> r = p.obter(fonte, {}, c.de(fonte, 0));
    // Qt lists share their data until one is written to, so this append gives r its own copy and
    // the stored list keeps its single element.
    r.append(99);
    EXPECT_EQ(p.obter(fonte, {}, c.de(fonte, 0)), QList<int>{1});
    EXPECT_EQ(c.calculos, 1);
}

TEST(ProjecaoDaLista, AMapSourceIsComparedByIdentityToo) {
    ProjecaoDaLista<int, QMap<QString, int>, QVariantList> p;
    int calculos = 0;
    const std::function<QList<int>()> calcular = [&] {
        ++calculos;
        return QList<int>{1};
    };
    QMap<QString, int> a{{u"x"_qs, 1}};
    p.obter(a, {}, calcular);
    p.obter(a, {}, calcular);
    EXPECT_EQ(calculos, 1);
    a.insert(u"y"_qs, 2); // detached: another object now
    p.obter(a, {}, calcular);
    EXPECT_EQ(calculos, 2);
}
