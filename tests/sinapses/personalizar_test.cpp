// The companion's personalisation dialog, its panel and header button, and the panel's time
// texts: against the account-server stand-in, the real preferences store and the manual clock.

#include "apoio/banco_de_teste.h"
#include "ui/sinapses/personalizar.h"

#include "apoio/captura.h"
#include "apoio/conta_simulada.h"
#include "apoio/mascote_do_programa.h"
#include "apoio/sinapses_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/automacoes/automacoes.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "data/db.h"
#include "data/store.h"
#include "data/store_preferencias.h"
#include "sinapses/integracoes_nativas.h"
#include "sinapses/mascote_desktop.h"
#include "sinapses/sinapses_api.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/textos.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"
#include "ui/sinapses/boas_vindas_da_sinapse.h"
#include "ui/sinapses/mascote_da_sinapse.h"
#include "ui/sinapses/painel_da_sinapse.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

const QString kEmail = u"ana@lumora.local"_s;
const QString kAna = u"a11ce000000000000000000000000001"_s;

// Cases differ just in id, name and state; the fixed values are relied on further down. The look
// is `gota` in #6574CF, so choosing `estrela` and #E89C82 is a real change; `revisao` 1 is what a
// PATCH has to carry back; `ativa_desde` 100 is what the panel's "active since" text is computed
// from.
Json sinapse(const char* id, const char* nome, const char* estado = "ativa") {
    return Json{{"id", id},
                {"nome", nome},
                {"aparencia", {{"tipo", "personagem"}, {"id", "gota"}, {"cor", "#6574CF"}}},
                {"estado", estado},
                {"ativa_desde", 100},
                {"criada", 100},
                {"revisao", 1},
                {"objetivos", Json::array()},
                {"rotinas", Json::array()},
                {"atividade", Json::array()}};
}

class PersonalizarSinapseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(banco.isValid());
        relogio::RelogioManual::instalar(1'767'225'600'000);
        apoio::abrirStoreDeTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::reiniciarBanco({banco.path()});
        conta = std::make_unique<apoio::ContaSimulada>();
        // Requests now need a key, so the one registered for the account on the next line and the
        // one in the credential below must stay the same text.
        conta->exigirChave = true;
        conta->adicionarTitular({kAna, kEmail, u"Ana"_s, u"chave-ana"_s, {}});
        const QString base = conta->base();
        // The account is looked at on every call, so an empty `contaId` acts as signed out and
        // gives no credential. The lambda keeps `this`, which is why `TearDown` replaces it before
        // the fixture is gone.
        SinapsesApi::definirCredencial([this, base]() -> QCoro::Task<std::optional<SinapsesApi::Credencial>> {
            if (contaId.isEmpty()) co_return std::nullopt;
            co_return SinapsesApi::Credencial{base, u"chave-ana"_s};
        });
        // Comes before the hooks are assigned and the companions loaded, so both land on the
        // remade state.
        sinapses->refazer();
        sinapses->contaAtual = [this] { return contaId; };
        sinapses->pedirAoServidor = [](QByteArray verbo, QString caminho, Json corpo) {
            return SinapsesApi::pedir(std::move(verbo), std::move(caminho), std::move(corpo));
        };
        // The same preferences object serves the state, the presence and `guardado`, so a case
        // reads back exactly what the dialog wrote.
        sinapses->loja = &servicos::store().preferencias();
        sinapses->fusoAtual = [] { return -180; };
        sinapses->donoDasConversas = [] { return u"ana-local"_s; };
        sinapses->provedorAtivo = [] { return std::pair{u"p1"_s, u"modelo-1"_s}; };
        // Remade before its address is taken on the next line, so the scheduler pointer refers to
        // the new object.
        partes_da_raiz::refazerAutomacoes();
        sinapses->agendador = &servicos::automacoes();
        // Set before the load, which is what brings them into the state. Lia is active and Tico
        // paused, so the panel's state text can be checked both ways.
        conta->dadosDe(kEmail)->sinapses = {sinapse("s1", "Lia"), sinapse("s2", "Tico", "pausada")};
        aguardar(estado().carregar());
        ASSERT_EQ(estado().todas().size(), 2);
        presenca = std::make_unique<PresencaDasSinapses>(&servicos::store().preferencias());
    }
    void TearDown() override {
        presenca.reset();
        partes_da_raiz::refazerAutomacoes();
        sinapses->refazer();
        SinapsesApi::definirCredencial({});
        conta.reset();
        apoio::reiniciarBanco();
        tema::aplicar(tema::Modo::claro, 1.0);
        relogio::RelogioManual::desinstalar();
    }
    // Const can still hand out a mutable state, because what is constant is the pointer and not
    // the object it points to. That lets `abrir` and the const helpers share it.
    SinapsesEstado& estado() const { return sinapses->estado(); }
    // The program's: a load a case leaves running ends on the state the next case made again.
    apoio::SinapsesDeTeste* const sinapses = &apoio::sinapsesDoPrograma();
    // Shares its name with the namespace `servicos`, yet `servicos::store()` still works inside
    // the class: a name before `::` is looked up among namespaces and types, not functions.
    ServicosDaPersonalizacao servicos() { return {estado(), *presenca}; }
    // Gives one "VERB path" text per request with the shared prefix cut off by length: PATCH on
    // /v1/zu/sinapses/s1 becomes "PATCH /s1". The prefix is not compared, so a path of another
    // kind would be cut at the same place.
    QStringList pedidos() const {
        QStringList r;
        for (const apoio::PedidoGravado& p : conta->servidor.pedidos())
            r << QString::fromLatin1(p.metodo) + u' ' + p.caminho.mid(u"/v1/zu/sinapses"_s.size());
        return r;
    }
    // The body of the last change of the companion, an empty object when none was sent.
    Json ultimoCorpo(const QByteArray& metodo, const QString& id = u"s1"_s) const {
        const QList<apoio::PedidoGravado> ps = conta->servidor.pedidos();
        // Walks from the newest request back, so when a change is sent more than once the last
        // body is the one returned.
        for (auto it = ps.crbegin(); it != ps.crend(); ++it)
            if (it->metodo == metodo && it->caminho == u"/v1/zu/sinapses/"_s + id)
                return json::ler(it->corpo);
        // An object rather than null, because callers go on to `value()`, which throws on a JSON
        // null.
        return Json::object();
    }
    // The dialog over a window, once the stored presence became its draft.
    std::unique_ptr<PersonalizarSinapse> abrir(const QString& id) {
        // The id must be one already loaded, since the result of `porId` is dereferenced
        // unchecked. The dialog has two owners on paper, the pointer and the parent window; it is
        // destroyed first as a local of the case, which removes it from the window's children.
        auto d = std::make_unique<PersonalizarSinapse>(*estado().porId(id), servicos(), &janela);
        d->show();
        // The stored presence arrives asynchronously, and a choice made earlier could be
        // overwritten by the draft. This is an EXPECT because the fatal ASSERT form cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return d->pronta(); }, 5000));
        return d;
    }
    // Reads the raw stored text without going through `ler`. A missing key gives a JSON null,
    // which is how cases tell "nothing was stored" from stored default values.
    static Json guardado(const QString& conta, const QString& id) {
        const std::optional<QString> t =
            servicos::store().preferencias().lerTexto(PresencaDasSinapses::chave(conta, id));
        return t ? json::ler(*t) : Json();
    }
    // Finds a widget by its object name and gives null when the name or the type does not match.
    // Most callers use the result at once, so renaming a widget in the dialog means renaming it
    // here.
    template <typename T> static T* filho(QWidget* w, const char* nome) {
        return w->findChild<T*>(QString::fromLatin1(nome));
    }

    // Declared first and so destroyed last: the folder is removed after the other members are
    // gone.
    QTemporaryDir banco;
    // Starts as the signed-in account. Assigning another id here changes accounts at once for the
    // hooks installed in `SetUp`.
    QString contaId = kAna;
    std::unique_ptr<apoio::ContaSimulada> conta;
    std::unique_ptr<PresencaDasSinapses> presenca;
    // Parent of the dialogs and buttons the cases create. Declared last, so it is the first member
    // destroyed.
    QWidget janela;
};

// Letters are what a reader sees as one character, not code units. The 24 joined emoji take 24 × 5
// = 120 code units and the 24 accented letters take 48, yet both names pass, while 25 plain
// letters fail.
TEST_F(PersonalizarSinapseTest, NamesAreCountedInLettersAndOnlyOneToTwentyFourAreSaved) {
    QString emoji;
    for (int i = 0; i < 24; ++i)
        emoji += u"👩‍💻"_s; // one letter of five code units
    const struct {
        const char* caso;
        QString nome;
        bool salva;
    } casos[] = {
        {"empty", u""_s, false},
        {"blanks only", u"    "_s, false},
        {"twenty-five letters", QString(25, u'a'), false},
        {"twenty-four joined emoji", emoji, true},
        {"twenty-four accented letters, each a letter and a mark",
         QString(24, u'e').replace(u"e"_s, u"e\u0301"_s), true},
        {"blanks around are not letters", u"  Lia Nova  "_s, true},
    };
    // Every round opens a new dialog on the same companion. The names that save differ from the
    // one stored before them, so each of those rounds has a name to send.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::unique_ptr<PersonalizarSinapse> d = abrir(u"s1"_s);
        // Counted after the dialog has opened, so requests made while opening are not mistaken for
        // a save.
        const int antes = int(conta->servidor.pedidos().size());
        // As a stored name would open: set whole, past the typing limit.
        filho<QLineEdit>(d.get(), "sinapse-nome")->setText(c.nome);
        // Created before the save, because a spy records just the signals emitted after it exists.
        QSignalSpy aceito(d.get(), &QDialog::accepted);
        aguardar(d->salvar());
        if (c.salva) {
            EXPECT_EQ(aceito.size(), 1);
            EXPECT_TRUE(d->erro().isEmpty());
            EXPECT_EQ(json::qs(ultimoCorpo("PATCH").value("nome", Json(""))), c.nome.trimmed());
        } else {
            EXPECT_EQ(aceito.size(), 0);
            EXPECT_EQ(d->erro(), u"Escolha um nome de 1 a 24 letras."_s);
            EXPECT_EQ(int(conta->servidor.pedidos().size()), antes); // nothing sent
        }
    }
}

// The typing limit is separate from the check on save: keys past the 24th letter are dropped,
// while `setText` in the case above can put in a longer name.
TEST_F(PersonalizarSinapseTest, TypingStopsAtTwentyFourLetters) {
    std::unique_ptr<PersonalizarSinapse> d = abrir(u"s1"_s);
    QLineEdit* nome = filho<QLineEdit>(d.get(), "sinapse-nome");
    nome->clear();
    nome->setFocus();
    QTest::keyClicks(nome, QString(30, u'x'));
    EXPECT_EQ(nome->text(), QString(24, u'x'));
    // Six code units, five for the joined emoji and one for the accented letter, count as two
    // letters.
    EXPECT_EQ(PersonalizarSinapse::letras(u"👩‍💻é"_s), 2);
}

// The look and the presence are saved by different routes: name and look by a PATCH to the server,
// the presence in the local preferences. This case changes the second alone.
TEST_F(PersonalizarSinapseTest, AChangeWithoutNameOrLookSendsNoPatchButStoresThePresence) {
    std::unique_ptr<PersonalizarSinapse> d = abrir(u"s2"_s);
    // Balloons off disable the interval but keep its value, which is stored too.
    QComboBox* intervalo = filho<QComboBox>(d.get(), "sinapse-frequencia-alertas");
    intervalo->setCurrentIndex(intervalo->findData(60));
    // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice by the user, so the
    // case emits it to act as one.
    Q_EMIT intervalo->activated(intervalo->currentIndex());
    filho<Interruptor>(d.get(), "sinapse-baloes")->click();
    EXPECT_FALSE(intervalo->isEnabled());
    EXPECT_EQ(intervalo->currentData().toInt(), 60);
    QSignalSpy aceito(d.get(), &QDialog::accepted);
    aguardar(d->salvar());
    EXPECT_EQ(aceito.size(), 1);
    // Searches the whole list of requests, so a PATCH to another companion would fail this too.
    EXPECT_FALSE(pedidos().join(u'\n').contains(u"PATCH"_s)) << pedidos().join(u'\n').toStdString();
    // Under "sinapse-presenca:<account>:<companion>"; the mode was not changed, so the mascot is left.
    EXPECT_TRUE(servicos::store().preferencias().lerTexto(u"sinapse-presenca:"_s + kAna + u":s2"_s));
    // Compared as text, so the order of the keys counts as well as their values. The interval is
    // still 60 although balloons are off.
    EXPECT_EQ(json::texto(guardado(kAna, u"s2"_s)),
              uR"({"modo":"conversa","fixada":true,"direita":true,"baloes":false,"intervalo":60})"_s);
    EXPECT_TRUE(estado().preferenciasAtuais().mascoteEscolhida.isEmpty());
}

// One save has to reach three places: the companion on the server, the presence in the local
// store, and the preferences that say which mascot is shown.
TEST_F(PersonalizarSinapseTest, ANewNameLookAndTheDesktopModeAreSavedAndMakeItTheShownMascot) {
    std::unique_ptr<PersonalizarSinapse> d = abrir(u"s1"_s);
    // After trimming this equals the stored "Lia", so the PATCH is expected to carry no `nome` at
    // all.
    filho<QLineEdit>(d.get(), "sinapse-nome")->setText(u"  Lia  "_s); // the same name, trimmed
    // The colour is picked before the character on purpose: the check below then shows that the
    // second click did not bring back another colour.
    filho<QToolButton>(d.get(), "sinapse-cor-E89C82")->click();
    filho<QToolButton>(d.get(), "sinapse-personagem-estrela")->click();
    EXPECT_EQ(d->aparenciaEscolhida().cor, u"#E89C82"_s); // a character keeps the colour
    QComboBox* modo = filho<QComboBox>(d.get(), "sinapse-presenca");
    QWidget* notas = filho<QWidget>(d.get(), "sinapse-notas-do-sistema");
    // `isHidden` asks whether the widget itself was hidden. `isVisible` would also be false when
    // just its tab is not the current one.
    EXPECT_TRUE(notas->isHidden());
    modo->setCurrentIndex(2);
    Q_EMIT modo->activated(2);
    EXPECT_FALSE(notas->isHidden());
    apoio::salvarCaptura(d.get(), u"personalizar_sinapse_claro"_s);
    aguardar(d->salvar());
    const Json corpo = ultimoCorpo("PATCH");
    EXPECT_FALSE(corpo.contains("nome")) << corpo.dump();
    EXPECT_EQ(corpo.value("aparencia", Json()),
              (Json{{"tipo", "personagem"}, {"id", "estrela"}, {"cor", "#E89C82"}}));
    // The revision the companion was loaded with, which lets the server notice a change made
    // elsewhere in between.
    EXPECT_EQ(corpo.value("revisao", Json()), 1);
    // Read with no new load in between: the save itself updates the state.
    EXPECT_EQ(estado().porId(u"s1"_s)->aparencia.id, u"estrela"_s);
    EXPECT_EQ(json::qs(guardado(kAna, u"s1"_s)["modo"]), u"sistema"_s);
    EXPECT_EQ(presenca->ler(kAna, u"s1"_s).modo, ModoDePresenca::sistema);
    EXPECT_EQ(estado().preferenciasAtuais().mascoteEscolhida, u"s1"_s);
    EXPECT_EQ(estado().preferenciasAtuais().modoMascote, u"app"_s);
}

// Choosing "Em todo o sistema" is what puts the companion on the desktop: the desktop ties see
// it at once, and the mascot process starts once the app goes behind.
TEST_F(PersonalizarSinapseTest, TheSystemPresenceChosenHereMakesItTheDesktopCompanion) {
    // Declared before everything that uses the folder, so it outlives them; the lambda below holds
    // it by reference.
    QTemporaryDir pasta;
    MascoteDesktop& mascote = apoio::mascoteDoPrograma();
    // The mascot process started here is this very test executable, so no other program has to be
    // built or found.
    apoio::anfitriaoDoMascote().programa = [] { return QCoreApplication::applicationFilePath(); };
    apoio::anfitriaoDoMascote().pasta = [&pasta] { return pasta.path(); };
    AlertasDaSinapse alertas;
    bool emFrente = true;
    std::function<void()> cicloMudou;
    auto integracoes = std::make_unique<IntegracoesDasSinapses>(estado(), *presenca, alertas, mascote);
    // The hooks stand for the app's window: `emFrente` is read through a reference, and the
    // life-cycle listener is kept in `cicloMudou` so the case can fire it by hand.
    integracoes->registrar({
        .abrir = {},
        .emFrente = [&emFrente] { return emFrente; },
        .reduzirMovimento = [] { return false; },
        .ouvirCicloDeVida = [&cicloMudou](QObject*, std::function<void()> f) { cicloMudou = std::move(f); },
        .ouvirMovimento = {},
    });
    EXPECT_EQ(integracoes->modo(), u"desligado"_s);

    std::unique_ptr<PersonalizarSinapse> d = abrir(u"s1"_s);
    QComboBox* modo = filho<QComboBox>(d.get(), "sinapse-presenca");
    modo->setCurrentIndex(2);
    Q_EMIT modo->activated(2);
    aguardar(d->salvar());
    EXPECT_EQ(integracoes->chave(), kAna + u":s1"_s);
    // With the app still in front, the companion is already the desktop one but shown inside the
    // app; the process comes once the app goes behind.
    EXPECT_EQ(integracoes->modo(), u"desktop-interno"_s);
    // Changed before the callback is fired, because the callback itself carries no state and the
    // hook has to answer with the new value.
    emFrente = false;
    cicloMudou();
    // Starting the process is asynchronous, so the pending work is awaited before `ligado` is
    // checked.
    aguardar(integracoes->_esperarParaTeste());
    EXPECT_TRUE(mascote.ligado());
    // The process is stopped while its folder still exists. The integrations go next, as they
    // refer to the locals above, and the reset drops the hooks that point at `pasta`.
    aguardar(mascote.ligar(false));
    integracoes.reset();
    apoio::reiniciarMascoteDoPrograma();
}

// The dialog shows its own texts: neither "mudou" nor "falha simulada" from the server's answers
// reaches the user. The form stays filled in and the save button works again.
TEST_F(PersonalizarSinapseTest, FailuresKeepTheDialogOpenWithTheirOneText) {
    const QByteArray revisao = R"({"error":{"type":"sinapses_revisao","message":"mudou"}})";
    const struct {
        const char* caso;
        QList<int> statuses;
        QByteArray corpo;
        QString texto;
    } casos[] = {
        {"two revision conflicts",
         {409, 409},
         revisao,
         u"Esta Zerudad mudou em outro aparelho. Atualize e tente de novo."_s},
        {"a server failure",
         {500},
         R"({"error":{"message":"falha simulada"}})",
         u"Não foi possível salvar. Tente novamente."_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Limited to PATCH on this companion, so opening the dialog is not affected and just the
        // save fails.
        conta->falhar("PATCH", u"/v1/zu/sinapses/s1"_s, c.statuses, c.corpo);
        std::unique_ptr<PersonalizarSinapse> d = abrir(u"s1"_s);
        filho<QLineEdit>(d.get(), "sinapse-nome")->setText(u"Outra"_s);
        // `finished` is emitted on accept and on reject, so one spy covers both ways of closing.
        QSignalSpy fechou(d.get(), &QDialog::finished);
        aguardar(d->salvar());
        EXPECT_EQ(fechou.size(), 0);
        EXPECT_EQ(d->erro(), c.texto);
        EXPECT_FALSE(d->salvando());
        EXPECT_TRUE(filho<QPushButton>(d.get(), "sinapse-salvar")->isEnabled());
        EXPECT_EQ(filho<QLineEdit>(d.get(), "sinapse-nome")->text(), u"Outra"_s); // nothing lost
        EXPECT_TRUE(guardado(kAna, u"s1"_s).is_null()); // no presence stored for a failed save
    }
}

TEST_F(PersonalizarSinapseTest, AnAccountChangedDuringTheSaveStoresNoPresence) {
    std::unique_ptr<PersonalizarSinapse> d = abrir(u"s1"_s);
    filho<QLineEdit>(d.get(), "sinapse-nome")->setText(u"Outra"_s);
    QComboBox* modo = filho<QComboBox>(d.get(), "sinapse-presenca");
    modo->setCurrentIndex(2);
    Q_EMIT modo->activated(2);
    QSignalSpy aceito(d.get(), &QDialog::accepted);
    // A QCoro task starts running when called and returns at its first suspension, so the save is
    // already under way when the account changes on the next line.
    auto salvando = d->salvar();
    contaId = u"outra-conta"_s;
    aguardar(std::move(salvando));
    // Not shown as saved: the presence chosen was not stored.
    EXPECT_EQ(aceito.size(), 0);
    EXPECT_EQ(d->erro(), u"A conta mudou. Abra novamente."_s);
    // Checked under both accounts: the presence must not land with the one that left nor with the
    // one that came in.
    EXPECT_TRUE(guardado(kAna, u"s1"_s).is_null());
    EXPECT_TRUE(guardado(u"outra-conta"_s, u"s1"_s).is_null());
}

// The refused cases come first for a reason: once the last one succeeds the chosen mascot is `s1`,
// and the first case, which also names `s1`, would then see a match.
TEST_F(PersonalizarSinapseTest, ChoosingAModeNeedsTheSignedInAccountAndAKnownCompanion) {
    const struct {
        const char* caso;
        QString conta;
        QString id;
        bool muda;
    } casos[] = {
        {"another account", u"outra"_s, u"s1"_s, false},
        {"an unknown companion", kAna, u"s9"_s, false},
        {"the signed-in account's companion", kAna, u"s1"_s, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        aguardar(presenca->escolherModo(estado(), c.conta, c.id, ModoDePresenca::sistema));
        // Compares the outcome with what was expected as booleans, so the same line checks that a
        // refused choice stored nothing and that an accepted one did.
        EXPECT_EQ(presenca->ler(c.conta, c.id).modo == ModoDePresenca::sistema, c.muda);
        EXPECT_EQ(estado().preferenciasAtuais().mascoteEscolhida == c.id, c.muda);
    }
}

TEST_F(PersonalizarSinapseTest, TheHeaderButtonOpensThePanelWhichOpensTheDialog) {
    janela.resize(1000, 800);
    janela.show();
    // An id the state does not know still makes a widget, but one that is hidden and takes no room
    // in the header.
    sinapse_page::DetalhesDaSinapse desconhecida(u"s9"_s, servicos(), &janela);
    EXPECT_FALSE(desconhecida.isVisibleTo(&janela));
    EXPECT_EQ(desconhecida.size(), QSize(0, 0));

    sinapse_page::DetalhesDaSinapse botao(u"s2"_s, servicos(), &janela);
    EXPECT_EQ(botao.toolTip(), u"Detalhes da Zerudad"_s);
    EXPECT_TRUE(botao.findChild<MascoteDaSinapse*>());
    // Not awaited: the button has to follow the new preference at once, replacing its figure with
    // an icon.
    estado().preferencias({.modoMascote = u"desligado"_s});
    EXPECT_FALSE(botao.findChild<MascoteDaSinapse*>()); // the sparkles icon instead
    EXPECT_FALSE(botao.icon().isNull());

    // A `QPointer` turns null when the panel is deleted, so a panel that removes itself leaves no
    // dangling pointer here.
    QPointer<QDialog> painel = botao.abrirPainel();
    ASSERT_TRUE(painel);
    // The name is the companion's own, shown as plain text; a paused one says so.
    QLabel* nome = painel->findChild<QLabel*>(u"sinapse-painel-nome"_s);
    ASSERT_TRUE(nome);
    EXPECT_EQ(nome->text(), u"Tico"_s);
    EXPECT_EQ(nome->textFormat(), Qt::PlainText);
    EXPECT_EQ(painel->findChild<QLabel*>(u"sinapse-painel-estado"_s)->text(), u"Pausada"_s);
    apoio::salvarCaptura(painel.data(), u"painel_da_sinapse_claro"_s);
    painel->findChild<QPushButton*>(u"sinapse-personalizar-abrir"_s)->click();
    PersonalizarSinapse* dialogo = nullptr;
    // The dialog may appear after the click has returned, so it is polled for among the window's
    // children. The lambda keeps the found pointer for the checks that follow.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (dialogo = janela.findChild<PersonalizarSinapse*>()) != nullptr; }));
    EXPECT_EQ(dialogo->findChild<QLineEdit*>(u"sinapse-nome"_s)->text(), u"Tico"_s);
    dialogo->reject();
    painel->close();

    // A companion gone from the state takes its button with it.
    conta->dadosDe(kEmail)->sinapses = {sinapse("s1", "Lia")};
    // The button already exists and is not touched by the case; it hides because the reloaded
    // state no longer has `s2`.
    aguardar(estado().carregar());
    EXPECT_FALSE(botao.isVisibleTo(&janela));
}

TEST_F(PersonalizarSinapseTest, TheDialogReadsInTheDarkTheme) {
    // Applied before any widget is made, so the dialog and the panel are built in the dark theme.
    tema::aplicar(tema::Modo::escuro, 1.0);
    janela.resize(1100, 760);
    std::unique_ptr<PersonalizarSinapse> d = abrir(u"s1"_s);
    d->findChild<QTabWidget*>()->setCurrentIndex(3);
    apoio::salvarCaptura(d.get(), u"personalizar_sinapse_escuro"_s);
    d->findChild<QTabWidget*>()->setCurrentIndex(2);
    // The mascot buttons are not there as soon as the tab is chosen, so the capture waits for one
    // of them.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return d->findChild<QToolButton*>(u"sinapse-mascote-bit"_s) != nullptr; }));
    apoio::salvarCaptura(d.get(), u"personalizar_sinapse_mascotes_escuro"_s);
    sinapse_page::DetalhesDaSinapse botao(u"s1"_s, servicos(), &janela);
    QPointer<QDialog> painel = botao.abrirPainel();
    apoio::salvarCaptura(painel.data(), u"painel_da_sinapse_escuro"_s);
    // The expected text comes from the same function, with the 100 in the companion's
    // `ativa_desde`. The manual clock stands still, so both sides measure the same age.
    EXPECT_EQ(painel->findChild<QLabel*>(u"sinapse-painel-estado"_s)->text(), textos::ativaHa(100));
    painel->close();
}

TEST_F(PersonalizarSinapseTest, TheWelcomeCardOffersFourStartsThatOnlyFillTheComposer) {
    QStringList postos;
    const int antes = int(conta->servidor.pedidos().size());
    // The callback collects the texts in `postos`, which stands in for the composer. Together with
    // the request count this shows that a suggestion fills in text and sends nothing.
    BoasVindasDaSinapse cartao(estado(), *estado().porId(u"s1"_s), &janela,
                               [&postos](QString t) { postos << t; });
    EXPECT_EQ(cartao.findChild<QLabel*>(u"saudacao-da-sinapse"_s)->text(), u"Oi, eu sou Lia."_s);
    EXPECT_EQ(cartao.findChild<QLabel*>(u"saudacao-da-sinapse"_s)->textFormat(), Qt::PlainText);
    // The figure follows the companion's mood engine.
    VigiaDoHumor& motor = VigiaDoHumor::compartilhado(estado(), *estado().porId(u"s1"_s));
    MascoteDaSinapse* figura = cartao.findChild<MascoteDaSinapse*>();
    ASSERT_TRUE(figura);
    EXPECT_TRUE(motor.acordado()) << "the card listens, so the engine is awake";
    // `motor` is the shared engine for this companion, so a reaction set here reaches the figure
    // inside the card without the card being told.
    motor.reagir(HumorDaSinapse::rindo);
    EXPECT_EQ(figura->humor(), HumorDaSinapse::rindo);
    const struct {
        const char* botao;
        QString rotulo;
        QString prompt;
    } casos[] = {
        {"sinapse-sugestao-0", u"Acompanhar um projeto"_s,
         u"Acompanhe este projeto e me avise quando algo precisar de mim: "_s},
        {"sinapse-sugestao-1", u"Criar uma rotina"_s, u"Crie uma rotina para todo dia às 8h que "_s},
        {"sinapse-sugestao-2", u"Organizar meu dia"_s, u"Me ajude a organizar o meu dia. Hoje eu preciso "_s},
        {"sinapse-sugestao-3", u"Cuidar de uma pasta"_s, u"Na pasta que eu liberar para você, "_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.botao);
        QPushButton* b = filho<QPushButton>(&cartao, c.botao);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->text(), c.rotulo);
        // Cleared for each button, so the check also shows that one click gives exactly one text.
        postos.clear();
        b->click();
        EXPECT_EQ(postos, QStringList{c.prompt});
    }
    EXPECT_EQ(int(conta->servidor.pedidos().size()), antes); // nothing sent
    cartao.resize(560, cartao.sizeHint().height());
    apoio::salvarCaptura(&cartao, u"boas_vindas_da_sinapse_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    BoasVindasDaSinapse escuro(estado(), *estado().porId(u"s1"_s), &janela);
    escuro.resize(560, escuro.sizeHint().height());
    apoio::salvarCaptura(&escuro, u"boas_vindas_da_sinapse_escuro"_s);
}

// Uses `s2`, whose engine no figure follows at the start. The engine is awake as long as someone
// listens and must fall asleep when the last figure is destroyed at the end of the inner block.
TEST_F(PersonalizarSinapseTest, AFigureGoneLetsTheMoodEngineSleep) {
    VigiaDoHumor& motor = VigiaDoHumor::compartilhado(estado(), *estado().porId(u"s2"_s));
    ASSERT_FALSE(motor.acordado());
    {
        MascoteDaSinapse figura({}, HumorDaSinapse::neutro, 28, &janela);
        figura.seguir(motor);
        MascoteDaSinapse outra({}, HumorDaSinapse::neutro, 28, &janela);
        outra.seguir(motor);
        // A second registration would outlive the figure's single departure and keep the engine
        // awake, which the last check would catch.
        outra.seguir(motor); // following again is still one listener
        EXPECT_TRUE(motor.acordado());
    }
    EXPECT_FALSE(motor.acordado());
}

// Runs without the fixture, so it installs and removes the manual clock itself; every age below is
// measured from that fixed moment.
TEST(TextosDaSinapse, TimesAndSchedulesReadAsShortTexts) {
    relogio::RelogioManual::instalar(1'767'225'600'000);
    // The clock gives milliseconds while the text functions take seconds.
    const qint64 agora = relogio::agoraMs() / 1000;
    // Ages are rounded down to the whole unit: 86,340 s is 23 h 59 min and reads as 23 h, and 47 h
    // reads as 1 day. Zero and future times do not give negative ages; they read as "agora", or as
    // 1 min in the active text, which starts at one minute.
    const struct {
        const char* caso;
        QString texto;
        QString esperado;
    } casos[] = {
        {"30 s", textos::haQuanto(agora - 30), u"agora"_s},
        {"a time of 0", textos::haQuanto(0), u"agora"_s},
        {"in the future", textos::haQuanto(agora + 600), u"agora"_s},
        {"59 min", textos::haQuanto(agora - 59 * 60), u"há 59 min"_s},
        {"60 min", textos::haQuanto(agora - 3600), u"há 1 h"_s},
        {"23 h 59 min", textos::haQuanto(agora - 86400 + 60), u"há 23 h"_s},
        {"24 h", textos::haQuanto(agora - 86400), u"há 1 dias"_s},
        {"active 10 s", textos::ativaHa(agora - 10), u"Ativa há 1 min"_s},
        {"active from the future", textos::ativaHa(agora + 100), u"Ativa há 1 min"_s},
        {"active 5 h", textos::ativaHa(agora - 5 * 3600), u"Ativa há 5 h"_s},
        {"active 47 h", textos::ativaHa(agora - 47 * 3600), u"Ativa há 1 dia"_s},
        {"active 48 h", textos::ativaHa(agora - 48 * 3600), u"Ativa há 2 dias"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.texto, c.esperado) << c.caso;

    // Fills in just the schedule and leaves the rest of the routine at its defaults, so the text
    // depends on `quando` alone.
    const auto quando = [](Json q) {
        RotinaDaSinapse r;
        r.quando = std::move(q);
        return textos::quandoDaRotina(r);
    };
    // Missing parts have defaults: 08:00 for the time, Monday for the day, 120 minutes for the
    // interval. Whole hours are shown in hours, so 120 min becomes 2 h while 90 stays in minutes.
    // Day 0 is Sunday and -1 wraps round to Saturday. An unknown frequency reads as daily but
    // keeps its own time.
    const struct {
        const char* caso;
        Json quando;
        QString esperado;
    } rotinas[] = {
        {"empty", Json::object(), u"Todo dia às 08:00"_s},
        {"every 90 min", {{"freq", "intervalo"}, {"minutos", 90}}, u"A cada 90 min"_s},
        {"every 120 min", {{"freq", "intervalo"}, {"minutos", 120}}, u"A cada 2 h"_s},
        {"an interval without minutes", {{"freq", "intervalo"}}, u"A cada 2 h"_s},
        {"hourly", {{"freq", "horaria"}}, u"Toda hora"_s},
        {"weekly on Sunday",
         {{"freq", "semanal"}, {"dia_semana", 0}, {"hora", "09:30"}},
         u"Toda domingo às 09:30"_s},
        {"weekly with a negative day", {{"freq", "semanal"}, {"dia_semana", -1}}, u"Toda sábado às 08:00"_s},
        {"weekly without a day", {{"freq", "semanal"}}, u"Toda segunda às 08:00"_s},
        {"once", {{"freq", "uma_vez"}, {"hora", "18:00"}}, u"Uma vez às 18:00"_s},
        {"unknown frequency", {{"freq", "mensal"}, {"hora", "07:15"}}, u"Todo dia às 07:15"_s},
    };
    for (const auto& c : rotinas)
        EXPECT_EQ(quando(c.quando), c.esperado) << c.caso;
    // The clock is shared by the whole test program, so it is put back for the tests that run
    // next.
    relogio::RelogioManual::desinstalar();
}

} // namespace
