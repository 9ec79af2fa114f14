/*
 * Checks the unread count from its label to the signal a dock receives. The queue tests give
 * FilaContadorIcone an Aplicador, which records successful applications and can be told to wait or
 * to fail. The last test runs ContadorIcone over a private session bus, with Doca listening on a
 * connection of its own.
 */
#include "core/avisos/contador_icone.h"

#include "apoio/avisos_do_processo.h"
#include "apoio/barramento_privado.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/avisos/fila_contador_icone.h"
#include "core/base/espera_com_prazo.h"
#include "core/texto/contagem_nao_lidas.h"
#include "plataforma/canal_de_metodos.h"
#include "plataforma/emblema_do_lancador.h"

#include <QDBusConnection>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

struct Aplicacao {
    int contagem;
    QString idioma;
    bool operator==(const Aplicacao&) const = default;
};

// An apply action that can be held open, to pile requests up behind it.
struct Aplicador {
    QList<Aplicacao> feitas;
    bool segurar = false;
    int falhasPedidas = 0;
    espera_com_prazo::Gatilho solta;
    FilaContadorIcone::Aplicar acao() {
        // The action captures this, so the Aplicador must outlive the queue; the tests declare it
        // first for that reason.
        return [this](int n, QString idioma) -> QCoro::Task<> {
            if (segurar) co_await espera_com_prazo::proximo(solta);
            // A failure is thrown before anything is recorded, so feitas holds successful
            // applications only.
            if (falhasPedidas > 0) {
                --falhasPedidas;
                throw std::runtime_error("dock ocupado");
            }
            feitas.append({n, idioma});
        };
    }
};

} // namespace

TEST(ContagemNaoLidas, BadgeLabels) {
    // Zero and negative counts have no label, 99 is the last count written out, and from 100 on
    // the label is 99+.
    const std::pair<int, const char*> casos[] = {{-3, ""},   {0, ""},      {1, "1"},
                                                 {99, "99"}, {100, "99+"}, {150, "99+"}};
    for (auto [n, rotulo] : casos)
        EXPECT_EQ(contagem_nao_lidas::rotuloDoContador(n), QLatin1String(rotulo)) << n;
}

TEST(FilaContadorIcone, ABurstDuringAPendingApplyAppliesOnceMoreWithTheNewest) {
    Aplicador a;
    FilaContadorIcone fila(a.acao());
    a.segurar = true;
    auto primeira = fila.atualizar(1, u"pt"_qs);
    std::vector<QCoro::Task<>> rajada;
    for (int n = 2; n <= 11; ++n)
        rajada.push_back(fila.atualizar(n, u"pt"_qs));
    // Lowered before the signal, because the follow-up application would otherwise wait for a
    // second signal.
    a.segurar = false;
    Q_EMIT a.solta.disparou();
    apoio::aguardar(std::move(primeira));
    for (auto& t : rajada)
        apoio::aguardar(std::move(t));
    // The counts 2 to 10 were replaced while the first application was held, so just the newest,
    // 11, follows it.
    EXPECT_EQ(a.feitas, (QList<Aplicacao>{{1, u"pt"_qs}, {11, u"pt"_qs}}));
}

TEST(FilaContadorIcone, SkipsWhatIsShownUnlessForcedOrTheLanguageChanged) {
    Aplicador a;
    FilaContadorIcone fila(a.acao());
    apoio::aguardar(fila.atualizar(3, u"pt"_qs));
    apoio::aguardar(fila.atualizar(3, u"pt"_qs));
    EXPECT_EQ(a.feitas.size(), 1);
    apoio::aguardar(fila.atualizar(3, u"en"_qs));
    apoio::aguardar(fila.atualizar(3, u"en"_qs, true));
    apoio::aguardar(fila.atualizar(-5, u"en"_qs));
    // The repeated 3 in pt is missing because it was already shown; the change to en and the
    // forced call each apply again, and -5 is taken as 0.
    EXPECT_EQ(a.feitas, (QList<Aplicacao>{{3, u"pt"_qs}, {3, u"en"_qs}, {3, u"en"_qs}, {0, u"en"_qs}}));
    EXPECT_EQ(fila.ultimaPedida(), 0);
}

TEST(FilaContadorIcone, AFailedApplyIsRetriedByTheNextRequest) {
    Aplicador a;
    FilaContadorIcone fila(a.acao());
    a.falhasPedidas = 1;
    // The exception stays inside the queue: awaiting the request returns normally.
    apoio::aguardar(fila.atualizar(7, u"pt"_qs));
    EXPECT_TRUE(a.feitas.isEmpty());
    // Still -1, the value before any success, so the same count 7 is not skipped as already shown
    // when it is requested again.
    EXPECT_EQ(fila.ultimaAplicada(), -1);
    apoio::aguardar(fila.atualizar(7, u"pt"_qs));
    EXPECT_EQ(a.feitas, (QList<Aplicacao>{{7, u"pt"_qs}}));
}

namespace {
// Listens to launcher-entry signals from another connection, as a dock does.
class Doca : public QObject {
    Q_OBJECT
public:
    // A named connection separate from the default one, so the signal really crosses the bus.
    QDBusConnection conexao = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"doca"_qs);
    QList<QVariantMap> recebidos;
    QStringList uris;
    Doca() {
        // The empty service and path accept the signal from any sender and any object.
        conexao.connect(QString(), QString(), u"com.canonical.Unity.LauncherEntry"_qs, u"Update"_qs, this,
                        SLOT(atualizar(QString, QVariantMap)));
    }
    ~Doca() override { QDBusConnection::disconnectFromBus(u"doca"_qs); }
public Q_SLOTS:
    void atualizar(const QString& uri, const QVariantMap& propriedades) {
        uris << uri;
        recebidos << propriedades;
    }
};
} // namespace

TEST(ContadorIcone, SetsTheLauncherBadgeAndReappliesOnTheChannel) {
    // Must come before Doca, whose member connects to the session bus as soon as it is
    // constructed.
    ASSERT_TRUE(apoio::BarramentoPrivado::doProcesso().ok());
    Doca doca;
    apoio::refazerContadorIcone();
    ContadorIcone& c = servicos::contadorIcone();
    apoio::aguardar(c.atualizar(150));
    // Signals are delivered by the event loop, so the test turns it until the listener has one.
    ASSERT_TRUE(apoio::girarAte([&] { return doca.recebidos.size() == 1; }));
    EXPECT_EQ(doca.uris.first(), emblema_do_lancador::uriDoApp());
    // The signal carries a number and not a label, so 150 is sent as 100, the first count that
    // would be labelled 99+.
    EXPECT_EQ(doca.recebidos[0].value(u"count"_qs).toLongLong(), 100);
    EXPECT_TRUE(doca.recebidos[0].value(u"count-visible"_qs).toBool());

    // The count has not changed, yet this request must send the badge again, which the queue would
    // skip for an ordinary repeat.
    apoio::aguardar(CanalDeMetodos::de(u"parlatro.zu/contador"_qs).invocarNoApp(u"reaplicar"_qs));
    ASSERT_TRUE(apoio::girarAte([&] { return doca.recebidos.size() == 2; }));

    apoio::aguardar(c.limpar());
    ASSERT_TRUE(apoio::girarAte([&] { return doca.recebidos.size() == 3; }));
    EXPECT_EQ(doca.recebidos[2].value(u"count"_qs).toLongLong(), 0);
    // Clearing also hides the badge; a zero left visible would show as a number on the icon.
    EXPECT_FALSE(doca.recebidos[2].value(u"count-visible"_qs).toBool());
}

#include "contador_icone_test.moc"
