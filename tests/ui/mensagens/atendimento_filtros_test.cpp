// The inbox's customer-service filter bar over real clients and the account server's
// stand-in: it publishes every loaded account's records with the choice, once per turn of the
// event loop, shows its chips and label menu only with data, reloads every 60 s, forgets the
// choice when no account is current, and serves an account again after switching back.

#include "ui/mensagens/atendimento_filtros.h"

#include "mensagens/atendente/atendimento_cliente.h"
#include "mensagens/mensagens_apoio.h"

#include "ui/base/tema.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <optional>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// One account's snapshot: two labels, the second without a colour, and one urgent, overdue
// conversation whose id is the argument. Both accounts get the same label ids, so a label alone
// does not say which account it belongs to.
Json retrato(const char* id) {
    return Json{
        {"etiquetas",
         {{{"id", "vip"}, {"nome", "VIP"}, {"cor", "#16a34a"}}, {{"id", "x"}, {"nome", "Novo"}}}},
        {"conversas", {{{"id", id}, {"estado", "aberta"}, {"prioridade", "alta"}, {"atrasada", true}}}}};
}

class BarraDeFiltros : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        servidor.mensagens.contas = Json::array(
            {contaWhats(u"whatsapp:1"_s), Json{{"id", "line:2"}, {"canal", "line"}, {"papel", "responder"}}});
        servidor.mensagens.atendimento.insert(u"whatsapp:1"_s, retrato("5511"));
        servidor.mensagens.atendimento.insert(u"line:2"_s, retrato("u9"));
    }
    void TearDown() override {
        // The bar goes before the base fixture takes down what its clients use. The theme is reset
        // because one test leaves the dark one applied, and it would carry over into the next
        // test.
        barra.reset();
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // Builds the bar with a callback that appends each published value to `valores`, so the list
    // is the full history: its last item is the current state and its size counts the
    // publications.
    void criar(const QStringList& contas) {
        inicio = new QLabel(u"Não lidas"_s);
        barra = std::make_unique<FiltrosAtendimento>(
            contas, inicio, [this](FiltroAtendimento f) { valores << std::move(f); });
        barra->resize(640, 48);
        barra->show();
    }
    // Looks at the last value only, and needs at least one to exist. Waiting for 0 records
    // therefore still proves that something was published, but it returns at once if the last
    // value already has n records.
    bool esperarRegistros(qsizetype n) {
        return apoio::girarAte([&] { return !valores.isEmpty() && valores.last().registros.size() == n; },
                               20'000);
    }
    // Finds a chip by its object name, the fixed prefix plus the view's key. It gives null when
    // there is no such chip; a hidden chip is still found, which the tests of visibility need.
    QPushButton* chip(const char* visao) {
        return barra->findChild<QPushButton*>(u"atendimento-filtro-"_s + QString::fromLatin1(visao));
    }
    void capturar(const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        // Without the environment variable no image is written, so nothing in a test may depend on
        // this call.
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        barra->grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }
    std::unique_ptr<FiltrosAtendimento> barra;
    QLabel* inicio = nullptr;
    QList<FiltroAtendimento> valores;
};

TEST_F(BarraDeFiltros, EveryAccountsRecordsAndTheChoiceReachTheInboxOncePerTurn) {
    criar({u"whatsapp:1"_s, u"line:2"_s});
    ASSERT_TRUE(esperarRegistros(2));
    EXPECT_TRUE(valores.last().registros.contains(u"whatsapp:1|5511"_s));
    EXPECT_TRUE(valores.last().registros.contains(u"line:2|u9"_s));
    ASSERT_TRUE(chip("atrasadas"));
    EXPECT_TRUE(chip("atrasadas")->isVisible());
    EXPECT_EQ(chip("adiadas")->text(), u"Adiadas");
    // Each entry is a key and its text. The key joins account and label with "|", the text joins
    // the label's name and the channel, and the empty key stands first for no label. Accounts
    // follow the order given to the bar.
    const QList<std::pair<QString, QString>> entradas{{QString(), u"Todas"_s},
                                                      {u"whatsapp:1|vip"_s, u"VIP · whatsapp"_s},
                                                      {u"whatsapp:1|x"_s, u"Novo · whatsapp"_s},
                                                      {u"line:2|vip"_s, u"VIP · line"_s},
                                                      {u"line:2|x"_s, u"Novo · line"_s}};
    EXPECT_EQ(barra->entradasDeEtiqueta(), entradas);
    capturar(u"filtros_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    capturar(u"filtros_escuro"_s);

    struct Passo {
        std::function<void()> fazer;
        QString visao, etiqueta, conta;
    };
    // The steps build on each other. A second click on the same chip clears the view, another chip
    // sets its own, and choosing a label leaves the view alone: "line:2|vip" is split into label
    // "vip" and account "line:2" while "importante" stays. The empty key clears both label and
    // account.
    const QList<Passo> passos{
        {[&] { chip("atrasadas")->click(); }, u"atrasadas"_s, {}, {}},
        {[&] { chip("atrasadas")->click(); }, {}, {}, {}},
        {[&] { chip("importante")->click(); }, u"importante"_s, {}, {}},
        {[&] { barra->escolherEtiqueta(u"line:2|vip"_s); }, u"importante"_s, u"vip"_s, u"line:2"_s},
        {[&] { barra->escolherEtiqueta(QString()); }, u"importante"_s, {}, {}},
    };
    for (const Passo& p : passos) {
        // The size is taken before each step so that the step must add exactly one value: none
        // would mean a lost change, two a change published twice.
        const qsizetype antes = valores.size();
        p.fazer();
        girar(20);
        ASSERT_EQ(valores.size(), antes + 1);
        EXPECT_EQ(valores.last().visao, p.visao);
        EXPECT_EQ(valores.last().etiqueta, p.etiqueta);
        EXPECT_EQ(valores.last().conta, p.conta);
        EXPECT_EQ(valores.last().registros.size(), 2);
    }
    // Several changes in one turn: one value, with the last choice.
    const qsizetype antes = valores.size();
    barra->escolherVisao(u"adiadas"_s);
    barra->escolherEtiqueta(u"whatsapp:1|x"_s);
    // The client's signal is emitted by hand to stand for new data arriving in the same turn as
    // the two choices, so all three causes must merge into one publication.
    emit barra->cliente(u"line:2"_s)->mudou();
    girar(20);
    ASSERT_EQ(valores.size(), antes + 1);
    EXPECT_EQ(valores.last().visao, u"adiadas");
    EXPECT_EQ(valores.last().conta, u"whatsapp:1");

    // Every 60 s each account is loaded again.
    const auto cargasDe = [this] {
        // Counts the loads of the second account only; since the accounts load in sequence, its
        // request also shows that the first one was answered.
        return servidor.mensagens.pedidos("GET", u"/atendimento/conta/line:2"_s).size();
    };
    const auto cargas = cargasDe();
    avancar(FiltrosAtendimento::kRecargaMs, 10'000);
    // The accounts load one after the other: the second one's request follows the first's answer.
    ASSERT_TRUE(apoio::girarAte([&] { return cargasDe() > cargas; }, 20'000));
    // Exactly one more, so one period does not start two loads of the same account.
    EXPECT_EQ(cargasDe(), cargas + 1);
}

// The label menu, as it opens: every label of every account, each with its colour's dot (the
// account's own colour, or the default blue for a label without one).
TEST_F(BarraDeFiltros, TheLabelMenuShowsEachLabelWithItsColour) {
    criar({u"whatsapp:1"_s, u"line:2"_s});
    ASSERT_TRUE(esperarRegistros(2));
    auto* botao = barra->findChild<QToolButton*>(u"atendimento-filtro-etiquetas"_s);
    ASSERT_TRUE(botao && botao->menu());
    // The signal is emitted by hand, so the entries can be read as they would be on opening
    // without a popup taking over the event loop.
    Q_EMIT botao->menu()->aboutToShow();
    const QList<QAction*> acoes = botao->menu()->actions();
    ASSERT_EQ(acoes.size(), 5);
    // A colour of nullopt means the entry must have no icon, as for "Todas". The expected green is
    // the snapshot's "#16a34a" split into its bytes: 0x16, 0xa3, 0x4a.
    const struct {
        const char* texto;
        std::optional<QColor> cor;
    } esperados[] = {
        {"Todas", std::nullopt},
        {"VIP · whatsapp", QColor(0x16, 0xa3, 0x4a)},
        {"Novo · whatsapp", QColor(0x25, 0x63, 0xEB)},
        {"VIP · line", QColor(0x16, 0xa3, 0x4a)},
        {"Novo · line", QColor(0x25, 0x63, 0xEB)},
    };
    // The count of 5 asserted above keeps the index inside `esperados`, which has five rows.
    for (qsizetype i = 0; i < acoes.size(); ++i) {
        SCOPED_TRACE(esperados[i].texto);
        EXPECT_EQ(acoes[i]->text(), QString::fromUtf8(esperados[i].texto));
        ASSERT_EQ(!acoes[i]->icon().isNull(), esperados[i].cor.has_value());
        if (!esperados[i].cor) continue;
        // The middle pixel is read because the dot's rim may be blended with the background and
        // would not match exactly.
        const QImage ponto = acoes[i]->icon().pixmap(16, 16).toImage();
        EXPECT_EQ(ponto.pixelColor(ponto.width() / 2, ponto.height() / 2).rgb(), esperados[i].cor->rgb());
    }
}

TEST_F(BarraDeFiltros, WithoutDataOnlyTheInboxsOwnControlsShow) {
    criar({});
    girar(30);
    // A bar with no accounts still publishes one value, with no records, so the inbox is not left
    // waiting for a first one.
    ASSERT_FALSE(valores.isEmpty());
    EXPECT_TRUE(valores.last().registros.isEmpty());
    EXPECT_TRUE(inicio->isVisible());
    EXPECT_FALSE(chip("atrasadas")->isVisible());
    EXPECT_FALSE(barra->findChild<QToolButton*>(u"atendimento-filtro-etiquetas"_s)->isVisible());
    // An account whose snapshot fails to load shows nothing either.
    servidor.mensagens.atendimento.remove(u"line:2"_s);
    barra->definirContas({u"line:2"_s});
    girar(50);
    EXPECT_TRUE(valores.last().registros.isEmpty());
    EXPECT_FALSE(chip("atrasadas")->isVisible());
}

TEST_F(BarraDeFiltros, AnAccountChangeClearsTheChoiceAndSwitchingBackServesTheAccountAgain) {
    criar({u"whatsapp:1"_s, u"line:2"_s});
    ASSERT_TRUE(esperarRegistros(2));
    // A label and a view are both set first, so that the switch has all three fields to clear:
    // view, label and account.
    barra->escolherEtiqueta(u"whatsapp:1|vip"_s);
    barra->escolherVisao(u"atrasadas"_s);
    girar(20);
    AtendimentoCliente* antigo = barra->cliente(u"line:2"_s);
    conta.trocar(u"bia"_s);
    ASSERT_TRUE(esperarRegistros(0));
    EXPECT_TRUE(valores.last().visao.isEmpty());
    EXPECT_TRUE(valores.last().etiqueta.isEmpty());
    EXPECT_TRUE(valores.last().conta.isEmpty());
    EXPECT_FALSE(chip("atrasadas")->isVisible());
    // The inbox lists the first account's ids again: its data is back, without a new bar.
    conta.trocar(u"ana"_s);
    barra->definirContas({u"line:2"_s});
    ASSERT_TRUE(esperarRegistros(1));
    EXPECT_NE(barra->cliente(u"line:2"_s), antigo);
    // The known id stays and the new one is added after it, so the order becomes line:2,
    // whatsapp:1. The reordering below is checked against this.
    barra->definirContas({u"line:2"_s, u"whatsapp:1"_s});
    ASSERT_TRUE(esperarRegistros(2));
    EXPECT_EQ(barra->contasComCliente(), (QStringList{u"line:2"_s, u"whatsapp:1"_s}));
    // Reordering the same ids keeps the clients in their first order.
    AtendimentoCliente* atual = barra->cliente(u"line:2"_s);
    barra->definirContas({u"whatsapp:1"_s, u"line:2"_s});
    girar(30);
    // The same pointer means the client was kept, along with the data it had already loaded, and
    // not built again.
    EXPECT_EQ(barra->cliente(u"line:2"_s), atual);
    EXPECT_EQ(barra->contasComCliente(), (QStringList{u"line:2"_s, u"whatsapp:1"_s}));
}

} // namespace
