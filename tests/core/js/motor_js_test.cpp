#include "core/js/motor_js.h"
#include "plataforma/modulo_opcional.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The TeX bundle the build puts in the resources.
const QString pacote = u":/js/matematica.js"_s;
const QString global = u"LumoraMatematica"_s;

TEST(MotorJs, MissingBundleOrFunctionIsAnErrorAnswer) {
    // Scripts and ES modules: a bundle that is not there, a function it does not have.
    const struct {
        QString recurso, global, funcao;
    } casos[] = {
        {u":/js/nao-existe.js"_s, u"X"_s, u"f"_s},
        {pacote, global, u"naoExiste"_s},
        {u":/js/nao-existe.mjs"_s, u"X"_s, u"f"_s},
        {u":/js/realce.mjs"_s, u"LumoraRealce"_s, u"naoExiste"_s},
    };
    QList<ResultadoJs> respostas;
    QObject contexto;
    for (const auto& c : casos)
        MotorJs::instance().chamar(c.recurso, c.global, c.funcao, {}, &contexto,
                                   [&](ResultadoJs r) { respostas.append(r); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return respostas.size() == std::size(casos); }, 120'000));
    for (qsizetype i = 0; i < respostas.size(); ++i) {
        EXPECT_FALSE(respostas.at(i).ok) << qPrintable(casos[i].recurso + u' ' + casos[i].funcao);
        EXPECT_FALSE(respostas.at(i).valor.isEmpty()) << qPrintable(casos[i].recurso);
    }
    // A receiver that is gone gets nothing.
    bool chamado = false;
    {
        QObject passageiro;
        MotorJs::instance().chamar(pacote, global, u"tex2svg"_s, {u"x"_s, false}, &passageiro,
                                   [&](ResultadoJs) { chamado = true; });
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return MotorJs::instance().pendentes() == 0; }, 120'000));
    EXPECT_FALSE(chamado);
}

TEST(MotorJs, CallsRunInOrderAndAnswerOnTheInterfaceThread) {
    QStringList respostas;
    QObject contexto;
    for (const QString& tex : {u"a"_s, u"b"_s, u"c"_s})
        MotorJs::instance().chamar(pacote, global, u"tex2svg"_s, {tex, false}, &contexto,
                                   [&, tex](ResultadoJs r) {
                                       EXPECT_EQ(QThread::currentThread(), qApp->thread());
                                       if (r.ok && r.valor.startsWith(u"<svg"_s)) respostas.append(tex);
                                   });
    ASSERT_TRUE(QTest::qWaitFor([&] { return respostas.size() == 3; }, 120'000));
    EXPECT_EQ(respostas, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // The engine and the bundles came from the JavaScript module, mapped by the first call.
    EXPECT_TRUE(modulo_opcional::carregado(u"Js"_s));
}

} // namespace
