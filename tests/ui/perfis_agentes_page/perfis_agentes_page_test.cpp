// The worker agent profiles' list and editor: how the editor starts, what a save hands the
// registry and the store, removal, the list following the registry, outside text, and the way
// in from the settings hub.

#include "apoio/raiz_nova.h"
#include "ui/agentes_encontrados/agentes_encontrados_page.h"
#include "ui/perfis_agentes_page/perfis_agentes_page.h"

#include "apoio/captura.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/projetos/projeto.h"
#include "data/store.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using perfis_agentes_page::CamposDoPerfil;

namespace {

// Drives the agent profile pages through their widgets and checks the form, the profile registry
// and the JSON in the store against one another. The fixture gives every test a fresh store, root
// and registry, plus a manual clock that decides ids and timestamps. Pages receive a
// `ServicosDosPerfis`, through which the tests supply the account, the open project and the answer
// to the removal question. A save goes from the form to the registry and then to the store, and
// the list redraws from the registry. Providers must be configured before an editor is built,
// because it picks its starting provider then.
ProviderProfile provedor(const QString& id, const QString& modelo) {
    ProviderProfile p;
    p.id = id;
    p.name = u"Provedor "_s + id;
    p.model = modelo;
    p.models = modelo.isEmpty() ? QStringList{} : QStringList{modelo, modelo + u"-mini"_s};
    return p;
}

// Shared state for the page tests: one navigator, a record of the removal questions asked, and the
// answer to give them.
struct PerfisAgentesTela : ::testing::Test {
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::raizNova();
        // The project and profile registries are rebuilt after the new root, so nothing registered
        // by an earlier test is carried into this one.
        objetosDaRaiz().refazerProjetosParaTeste();
        refazerPerfisAgenteDaRaiz();
        AvisoNoTopo::esconderAvisos();
        // Time stands still from here until a test moves it, which makes generated values exact: a
        // profile created now gets the id "perfil-1700000000000" and the same number as its
        // creation time.
        relogio::RelogioManual::instalar(1'700'000'000'000);
    }
    // Notices, clock and root are shared by the whole process, so they are put back for the tests
    // that follow.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        relogio::RelogioManual::desinstalar();
        apoio::raizNova();
        refazerPerfisAgenteDaRaiz();
    }
    // The providers configured, `ativo` the chosen one (empty: none chosen, the first stands).
    static void configurar(const QList<ProviderProfile>& lista, const QString& ativo = {}) {
        Provedores& p = AppState::instance().provedores();
        p.definirProvedores(lista);
        // The active provider is chosen after the list is set, so the id refers to a provider that
        // is already configured.
        if (!ativo.isEmpty()) apoio::aguardar(p.definirProvedorAtivo(ativo));
    }
    // Account and project are captured by value, so each returned set of services keeps its own.
    ServicosDosPerfis servicos(QString conta = u"ana@x.com"_s, QString projeto = {}) {
        ServicosDosPerfis s;
        s.conta = [conta] { return conta; };
        s.projetoAberto = [projeto] { return projeto; };
        // Stands in for the removal dialog. It reads `respostaDaConfirmacao` when asked, not when
        // built, so a test can change the answer while the page is already open.
        s.confirmarRemocao = [this](QWidget*, const PerfilAgente& p) {
            perguntados << p.id;
            return respostaDaConfirmacao;
        };
        return s;
    }
    // The list as the first page of a navigator, shown.
    PerfisAgentesPage* abrirLista(ServicosDosPerfis s) {
        auto* lista = new PerfisAgentesPage(std::move(s));
        nav.definirInicio(lista);
        nav.resize(900, 720);
        nav.show();
        QCoreApplication::processEvents();
        return lista;
    }
    // Null when the page on top is not an editor, which is how the tests notice that one did not
    // open.
    PerfilAgenteEditorPage* editorAberto() {
        return qobject_cast<PerfilAgenteEditorPage*>(nav.paginaAtual());
    }
    // Names on the visible cards, in child order, which the tests take as display order. Pass the
    // list and not the navigator: the editor's own controls also have names that begin with
    // "perfil-agente-" and would match.
    static QStringList cartoes(QWidget* lista) {
        QStringList r;
        // `isVisibleTo` asks whether a card would show if the list did, so the result does not
        // depend on the window being on screen, while hidden cards are left out.
        for (QWidget* w : lista->findChildren<QWidget*>())
            if (w->objectName().startsWith(u"perfil-agente-"_s) && w->isVisibleTo(lista))
                r << w->findChild<QLabel*>(u"nome"_s)->text();
        return r;
    }
    static PerfilAgente perfil(const QString& id, const QString& nome,
                               const QString& conta = u"ana@x.com"_s) {
        PerfilAgente p;
        p.id = id;
        p.nome = nome;
        p.conta = conta;
        return p;
    }
    // Reads the store and not the registry, so it proves that a change was written. A list that
    // was never written counts as empty.
    static Json guardados() {
        const std::optional<QString> texto = servicos::store().perfisAgente();
        return texto ? Json::parse(texto->toStdString()) : Json::array();
    }
    // Waits with the manual clock moving: the settings file's write waits on it.
    static bool ate(const std::function<bool()>& pronto) {
        // Each turn moves the clock by 20 ms, so a test that compares timestamps must read the
        // clock before it waits here.
        return apoio::girarAte([&] {
            relogio::RelogioManual::atual()->avancar(20);
            return pronto();
        });
    }
    static void salvarClicando(PerfilAgenteEditorPage* editor) {
        // A save that succeeds closes the editor and may destroy it, so the wait goes through a
        // guarded pointer and treats a vanished editor as finished.
        QPointer<PerfilAgenteEditorPage> vivo(editor);
        QTest::mouseClick(editor->findChild<QPushButton*>(u"salvar-perfil-agente"_s), Qt::LeftButton);
        // The result is not checked here. Callers look at the current page to learn whether the
        // save was accepted.
        ate([&] { return !vivo || !vivo->salvando(); });
    }

    Navegador nav{nullptr, false};
    QStringList perguntados;
    bool respostaDaConfirmacao = true;
};

// Each case builds an editor directly, without a navigator, and compares its fields with the
// expected ones, then its controls with the same values.
TEST_F(PerfisAgentesTela, TheEditorStartsFromTheProfileOrFromTheDefaults) {
    configurar({provedor(u"a"_s, u"a-1"_s), provedor(u"b"_s, u"b-9"_s), provedor(u"vazio"_s, {})});
    PerfilAgente completo = perfil(u"p1"_s, u"Revisor"_s);
    completo.descricao = u"revisa diffs"_s;
    completo.systemPrompt = u"Seja breve."_s;
    completo.cor = 0xFF59DDAALL;
    completo.escopo = EscopoPerfilAgente::projeto;
    completo.projeto = u"app"_s;
    completo.modoModelo = ModeloPerfilAgente::fixo;
    completo.provedorId = u"a"_s;
    // Provider "a" offers only "a-1" and "a-1-mini", so this shows that a saved model outside the
    // list is kept and not replaced by the default.
    completo.modelo = u"a-outro"_s;
    // The repeated "ler_arquivo" must appear once in the form, as `doCompleto` expects further
    // down.
    completo.ferramentasPermitidas = QStringList{u"ler_arquivo"_s, u"grep"_s, u"ler_arquivo"_s};
    completo.injetarAgentsMd = false;
    PerfilAgente semModelo = perfil(u"p2"_s, u"Pesquisa"_s);
    semModelo.provedorId = u"a"_s;
    PerfilAgente semFerramentas = perfil(u"p3"_s, u"Nada"_s);
    // An empty list is not the same as no list: here the restriction is on and allows nothing,
    // while an absent list means no restriction.
    semFerramentas.ferramentasPermitidas = QStringList{};
    PerfilAgente provedorSumido = perfil(u"p4"_s, u"Antigo"_s);
    provedorSumido.modoModelo = ModeloPerfilAgente::fixo;
    // No configured provider has this id. The form must keep it, although the provider box has
    // nothing to select.
    provedorSumido.provedorId = u"sumiu"_s;
    provedorSumido.modelo = u"m"_s;

    // Only what differs from a default `CamposDoPerfil` is set: the starting colour, the active
    // provider and that provider's model.
    CamposDoPerfil novo;
    novo.cor = 0xFFFFC629LL;
    novo.provedorId = u"b"_s;
    novo.modelo = u"b-9"_s;
    CamposDoPerfil novoNoProjeto = novo;
    novoNoProjeto.projeto = u"app"_s;
    // Built from scratch and not copied from `novo`, so provider and model stay empty.
    CamposDoPerfil novoSemProvedor;
    novoSemProvedor.cor = 0xFFFFC629LL;
    CamposDoPerfil novoComProvedorSemModelo = novo;
    novoComProvedorSemModelo.provedorId = u"vazio"_s;
    novoComProvedorSemModelo.modelo.clear();
    // Turns a profile into the form expected for it. The tool names are not copied, so a profile
    // that lists some needs them added afterwards; for an empty or absent list the default is
    // already right.
    const auto deste = [](const PerfilAgente& p) {
        CamposDoPerfil c;
        c.nome = p.nome;
        c.descricao = p.descricao;
        c.systemPrompt = p.systemPrompt;
        c.cor = p.cor;
        c.escopo = p.escopo;
        c.modoModelo = p.modoModelo;
        c.provedorId = p.provedorId;
        c.modelo = p.modelo;
        c.projeto = p.projeto;
        // Whether the list exists decides the switch, not whether it has entries.
        c.restringirFerramentas = p.ferramentasPermitidas.has_value();
        c.injetarAgentsMd = p.injetarAgentsMd;
        return c;
    };
    CamposDoPerfil doCompleto = deste(completo);
    doCompleto.ferramentas = {u"ler_arquivo"_s, u"grep"_s};
    const struct Caso {
        const char* nome;
        bool semProvedores;
        QString ativo;
        std::optional<PerfilAgente> perfil;
        QString projeto;
        CamposDoPerfil esperado;
    } casos[] = {
        {"new, no project: the active provider and its default model", false, u"b"_s, std::nullopt, {}, novo},
        {"new, with a project: it starts on it", false, u"b"_s, std::nullopt, u"app"_s, novoNoProjeto},
        {"new, no provider configured: empty provider and model",
         true,
         {},
         std::nullopt,
         {},
         novoSemProvedor},
        {"new, an active provider without a default model",
         false,
         u"vazio"_s,
         std::nullopt,
         {},
         novoComProvedorSemModelo},
        {"existing with every field: its own, the open project ignored", false, u"b"_s, completo, u"outro"_s,
         doCompleto},
        {"existing with an empty model: stays empty", false, u"b"_s, semModelo, u"app"_s, deste(semModelo)},
        {"existing with an empty tool list: the restriction is on",
         false,
         u"b"_s,
         semFerramentas,
         {},
         deste(semFerramentas)},
        {"existing whose provider is gone: its id stays, no provider chosen",
         false,
         u"b"_s,
         provedorSumido,
         {},
         deste(provedorSumido)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new root comes before the providers, so the choice made by one case is not the active
        // provider of the next.
        apoio::raizNova();
        if (c.semProvedores)
            configurar({});
        else
            configurar({provedor(u"a"_s, u"a-1"_s), provedor(u"b"_s, u"b-9"_s), provedor(u"vazio"_s, {})},
                       c.ativo);
        PerfilAgenteEditorPage editor(c.perfil, u"ana@x.com"_s, c.projeto, servicos());
        const CamposDoPerfil& f = editor.campos();
        EXPECT_EQ(f.nome, c.esperado.nome);
        EXPECT_EQ(f.descricao, c.esperado.descricao);
        EXPECT_EQ(f.systemPrompt, c.esperado.systemPrompt);
        EXPECT_EQ(f.cor, c.esperado.cor);
        EXPECT_EQ(f.escopo, c.esperado.escopo);
        EXPECT_EQ(f.modoModelo, c.esperado.modoModelo);
        EXPECT_EQ(f.provedorId, c.esperado.provedorId);
        EXPECT_EQ(f.modelo, c.esperado.modelo);
        EXPECT_EQ(f.projeto, c.esperado.projeto);
        EXPECT_EQ(f.restringirFerramentas, c.esperado.restringirFerramentas);
        EXPECT_EQ(f.ferramentas, c.esperado.ferramentas);
        EXPECT_EQ(f.injetarAgentsMd, c.esperado.injetarAgentsMd);
        // Only the three configured ids can resolve to a provider. For "sumiu" and for an empty id
        // the field keeps its text while the selection is empty.
        EXPECT_EQ(editor.provedorSelecionado().has_value(), c.esperado.provedorId == u"a" ||
                                                                c.esperado.provedorId == u"b" ||
                                                                c.esperado.provedorId == u"vazio");
        // The controls show the same values.
        EXPECT_EQ(editor.findChild<QLineEdit*>(u"perfil-agente-nome"_s)->text(), c.esperado.nome);
        EXPECT_EQ(editor.findChild<QPlainTextEdit*>(u"perfil-agente-system-prompt"_s)->toPlainText(),
                  c.esperado.systemPrompt);
        // The swatch of its colour is the one ringed; a colour off the palette rings none.
        for (QToolButton* amostra : editor.findChildren<QToolButton*>())
            if (amostra->objectName().startsWith(u"perfil-cor-"_s))
                EXPECT_EQ(amostra->isChecked(),
                          amostra->objectName() == u"perfil-cor-"_s + QString::number(c.esperado.cor))
                    << amostra->objectName().toStdString();
        // Index 0 is inheriting and index 1 is a fixed model. Other tests in this fixture emit
        // these numbers directly.
        EXPECT_EQ(editor.findChild<QComboBox*>(u"perfil-agente-modo"_s)->currentIndex(),
                  c.esperado.modoModelo == ModeloPerfilAgente::fixo ? 1 : 0);
        auto* provedorEscolhido = editor.findChild<QComboBox*>(u"perfil-agente-provedor"_s);
        // With no selection the box has index -1 and is read as an empty string. For the missing
        // provider, that means the box is blank while the field still says "sumiu".
        EXPECT_EQ(provedorEscolhido->currentIndex() >= 0 ? provedorEscolhido->currentData().toString()
                                                         : QString(),
                  editor.provedorSelecionado() ? c.esperado.provedorId : QString());
        EXPECT_EQ(editor.findChild<Interruptor*>(u"perfil-agente-restringir"_s)->isChecked(),
                  c.esperado.restringirFerramentas);
        EXPECT_EQ(editor.findChild<Interruptor*>(u"perfil-agente-injetar-agents"_s)->isChecked(),
                  c.esperado.injetarAgentsMd);
    }
}

// Saving builds the profile from the form, through the registry, into the stored list; the
// editor closes and the list shows it. An edit keeps the id and creation time.
TEST_F(PerfisAgentesTela, SavingAndEditingReachTheStoredListAndTheListShowsThem) {
    configurar({provedor(u"a"_s, u"a-1"_s)});
    PerfisAgentesPage* lista = abrirLista(servicos(u" Ana@X.com "_s));
    ASSERT_NE(lista->findChild<QWidget*>(u"sem-perfis"_s), nullptr);
    QTest::mouseClick(lista->findChild<QToolButton*>(u"novo-perfil-agente"_s), Qt::LeftButton);
    PerfilAgenteEditorPage* editor = editorAberto();
    ASSERT_NE(editor, nullptr);
    // The spaces around the name must be gone in the store, where it is "Revisor".
    QTest::keyClicks(editor->findChild<QLineEdit*>(u"perfil-agente-nome"_s), u"  Revisor "_s);
    QTest::keyClicks(editor->findChild<QLineEdit*>(u"perfil-agente-descricao"_s), u"revisa diffs"_s);
    // A swatch's object name ends in its colour as a decimal number, hence the conversion.
    QTest::mouseClick(editor->findChild<QToolButton*>(u"perfil-cor-"_s + QString::number(0xFF48D3E7LL)),
                      Qt::LeftButton);
    // A fixed provider chosen and then given up: the profile inherits and keeps none.
    auto* modo = editor->findChild<QComboBox*>(u"perfil-agente-modo"_s);
    // `activated` is the signal Qt sends for a person's choice and not for `setCurrentIndex`, so
    // it is emitted by hand. This tells the form about the choice without moving the box itself.
    Q_EMIT modo->activated(1);
    EXPECT_EQ(editor->campos().provedorId, u"a"_s);
    Q_EMIT modo->activated(0);
    // The restriction is switched on before the tools are ticked, so the two names are saved as an
    // allowed list.
    QTest::mouseClick(editor->findChild<Interruptor*>(u"perfil-agente-restringir"_s), Qt::LeftButton);
    editor->findChild<QPushButton*>(u"perfil-ferramenta-buscar_arquivos"_s)->setChecked(true);
    editor->findChild<QPushButton*>(u"perfil-ferramenta-ler_arquivo"_s)->setChecked(true);
    salvarClicando(editor);
    ASSERT_TRUE(ate([&] { return nav.paginaAtual() == lista; }));

    Json salvos = guardados();
    ASSERT_EQ(salvos.size(), 1u);
    EXPECT_EQ(salvos[0]["id"], "perfil-1700000000000");
    EXPECT_EQ(salvos[0]["nome"], "Revisor");
    EXPECT_EQ(salvos[0]["descricao"], "revisa diffs");
    EXPECT_EQ(salvos[0]["cor"], 0xFF48D3E7LL);
    EXPECT_EQ(salvos[0]["conta"], "ana@x.com");
    EXPECT_EQ(salvos[0]["modo_modelo"], "herdar");
    // Going back to inheriting clears the provider and model that the fixed mode had filled in, so
    // no leftover choice reaches the store.
    EXPECT_EQ(salvos[0]["provedor_id"], "");
    EXPECT_EQ(salvos[0]["modelo"], "");
    EXPECT_EQ(salvos[0]["escopo"], "usuario");
    EXPECT_EQ(salvos[0]["ferramentas_permitidas"], Json::parse(R"(["buscar_arquivos","ler_arquivo"])"));
    EXPECT_EQ(salvos[0]["criado_em"], 1'700'000'000'000LL);
    EXPECT_EQ(cartoes(lista), QStringList{u"Revisor"_s});

    // An edit from the card: same id and creation time, the new name, a fixed model, no tools.
    relogio::RelogioManual::atual()->avancar(5'000);
    // A card is named by the prefix "perfil-agente-" plus the profile's id, and the id itself
    // starts with "perfil-", which gives the doubled look.
    auto* cartao = lista->findChild<Tocavel*>(u"perfil-agente-perfil-1700000000000"_s);
    ASSERT_NE(cartao, nullptr);
    cartao->tocar();
    editor = editorAberto();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->campos().nome, u"Revisor"_s);
    auto* nome = editor->findChild<QLineEdit*>(u"perfil-agente-nome"_s);
    // The field starts with the saved name, so it is emptied first; otherwise the typed text would
    // be added to it.
    nome->clear();
    QTest::keyClicks(nome, u"Revisora"_s);
    Q_EMIT editor->findChild<QComboBox*>(u"perfil-agente-modo"_s)->activated(1);
    // The profile inherited, so it has no provider: the save asks for one.
    salvarClicando(editor);
    EXPECT_EQ(editor->erroDoProvedor(), u"Escolha um provedor."_s);
    // A refused save must leave the same editor on top, so the next steps go on with the same
    // form.
    EXPECT_EQ(nav.paginaAtual(), editor);
    // Choosing one brings its default model.
    Q_EMIT editor->findChild<QComboBox*>(u"perfil-agente-provedor"_s)->activated(0);
    EXPECT_EQ(editor->campos().modelo, u"a-1"_s);
    // The saved profile had two tools, so the switch starts on and this click turns it off. The
    // stored entry then has no tool key at all, not an empty array.
    QTest::mouseClick(editor->findChild<Interruptor*>(u"perfil-agente-restringir"_s), Qt::LeftButton);
    // Read after the refused save, whose wait may have moved the clock, and just before the click,
    // so it equals the time the accepted save records.
    const qint64 momentoDaEdicao = relogio::agoraMs();
    salvarClicando(editor);
    ASSERT_TRUE(ate([&] { return nav.paginaAtual() == lista; }));
    salvos = guardados();
    ASSERT_EQ(salvos.size(), 1u);
    EXPECT_EQ(salvos[0]["id"], "perfil-1700000000000");
    EXPECT_EQ(salvos[0]["nome"], "Revisora");
    EXPECT_EQ(salvos[0]["modo_modelo"], "fixo");
    EXPECT_EQ(salvos[0]["provedor_id"], "a");
    EXPECT_EQ(salvos[0]["modelo"], "a-1");
    EXPECT_FALSE(salvos[0].contains("ferramentas_permitidas"));
    // The edit replaces the entry under the same id, which is why the list still has one element
    // and the first creation time.
    EXPECT_EQ(salvos[0]["criado_em"], 1'700'000'000'000LL);
    EXPECT_EQ(salvos[0]["atualizado_em"], momentoDaEdicao);
    EXPECT_EQ(cartoes(lista), QStringList{u"Revisora"_s});
}

// What a save refuses: the form's own checks, the project scope without a project, and the
// registry's rules; the page stays open with what was typed and can save again.
TEST_F(PerfisAgentesTela, ARefusedSaveSaysWhyAndKeepsTheForm) {
    configurar({provedor(u"a"_s, u"a-1"_s)});
    // The project must be registered, because the last case saves a profile scoped to "app" and
    // the registry turns down projects it does not know.
    servicos::projetos().registrar([] {
        Projeto p;
        p.nome = u"app"_s;
        p.caminho = u"/tmp/app"_s;
        return p;
    }());
    // Takes the name "Revisor" in the user scope, which the duplicate case then runs into.
    apoio::aguardar(servicos::perfisAgente().salvar(perfil(u"x"_s, u"Revisor"_s)));
    PerfilAgente sumido = perfil(u"s"_s, u"Antigo"_s);
    sumido.modoModelo = ModeloPerfilAgente::fixo;
    sumido.provedorId = u"sumiu"_s;
    sumido.modelo = u"m"_s;
    PerfilAgente fantasma = perfil(u"f"_s, u"Fantasma"_s);
    fantasma.escopo = EscopoPerfilAgente::projeto;
    fantasma.projeto = u"fantasma"_s;
    // Differs from the existing name only in capitals and outer spaces, so it checks that names
    // are compared without them. Its own id "d" means it is not an edit of "x".
    PerfilAgente duplicado = perfil(u"d"_s, u" revisor "_s);
    PerfilAgente mesmoNomeNoProjeto = duplicado;
    mesmoNomeNoProjeto.escopo = EscopoPerfilAgente::projeto;
    mesmoNomeNoProjeto.projeto = u"app"_s;
    // Only spaces, which must count as no name.
    PerfilAgente semNome = perfil(u"v"_s, u"   "_s);
    // The scope says project but the project stays empty. That gets a different notice from a
    // project that is named but unknown.
    PerfilAgente projetoVazio = perfil(u"pv"_s, u"Testes"_s);
    projetoVazio.escopo = EscopoPerfilAgente::projeto;
    // Each refusal shows in one place: beside the name, beside the provider, or as a notice at the
    // top. A case with all three texts empty is expected to be accepted.
    const struct {
        const char* nome;
        PerfilAgente perfil;
        QString erroNoNome, erroNoProvedor, aviso;
    } casos[] = {
        {"empty name", semNome, u"Informe um nome."_s, {}, {}},
        {"provider no longer configured", sumido, {}, u"Escolha um provedor."_s, {}},
        {"project scope without a project", projetoVazio, {}, {}, u"Escolha um projeto para este perfil."_s},
        {"a project nobody knows", fantasma, {}, {}, u"Revise os campos obrigatórios."_s},
        {"a name taken in the same scope",
         duplicado,
         {},
         {},
         u"Já existe um perfil com este nome neste escopo."_s},
        {"the same name in a project is fine", mesmoNomeNoProjeto, {}, {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Notices outlive the editor that raised them, so those of the previous case are removed
        // before the full comparison below.
        AvisoNoTopo::esconderAvisos();
        PerfilAgenteEditorPage editor(c.perfil, u"ana@x.com"_s, {}, servicos());
        editor.resize(900, 700);
        editor.show();
        // The registry is shared by all the cases, so the count is taken again for each one.
        const qsizetype antes = servicos::perfisAgente().todos().size();
        QSignalSpy fechou(&editor, &PerfilAgenteEditorPage::fechou);
        // Calls the save directly and waits for its end, so the errors and the closing signal can
        // be read right after it.
        apoio::aguardar(editor.salvar());
        EXPECT_EQ(editor.erroDoNome(), c.erroNoNome);
        EXPECT_EQ(editor.erroDoProvedor(), c.erroNoProvedor);
        // Compares the whole list of notices, so a second notice, or one raised next to a field
        // error, also fails.
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), c.aviso.isEmpty() ? QStringList{} : QStringList{c.aviso});
        const bool aceito = c.erroNoNome.isEmpty() && c.erroNoProvedor.isEmpty() && c.aviso.isEmpty();
        // Every case has an id the registry does not hold yet, so an accepted save adds exactly
        // one entry and a refused one adds none.
        EXPECT_EQ(servicos::perfisAgente().todos().size(), antes + (aceito ? 1 : 0));
        EXPECT_EQ(fechou.count(), aceito ? 1 : 0);
        // The checks below are about a form that stayed open, which an accepted save does not
        // leave.
        if (aceito) continue;
        // The form keeps what was typed and its buttons work again.
        EXPECT_FALSE(editor.salvando());
        EXPECT_EQ(editor.findChild<QLineEdit*>(u"perfil-agente-nome"_s)->text(), c.perfil.nome);
        EXPECT_TRUE(editor.findChild<QPushButton*>(u"salvar-perfil-agente"_s)->isEnabled());
        EXPECT_TRUE(editor.findChild<QPushButton*>(u"cancelar-perfil-agente"_s)->isEnabled());
    }
}

// Removal asks first; only "Excluir" removes it from the stored list, and the list follows.
TEST_F(PerfisAgentesTela, RemovalAsksAndOnlyAYesRemoves) {
    apoio::aguardar(servicos::perfisAgente().salvar(perfil(u"a"_s, u"Alfa"_s)));
    PerfisAgentesPage* lista = abrirLista(servicos());
    ASSERT_EQ(cartoes(lista), QStringList{u"Alfa"_s});
    // Finds the card and its menu again on each call, because the list may have rebuilt its cards
    // since the last one. Removal is the last entry, as the check of the values confirms.
    const auto excluir = [&] {
        auto* cartao = lista->findChild<QWidget*>(u"perfil-agente-a"_s);
        auto* menu = cartao->findChild<QToolButton*>(u"menu"_s)->findChild<QMenu*>();
        QStringList valores;
        for (QAction* a : menu->actions())
            valores << a->data().toString();
        EXPECT_EQ(valores, (QStringList{u"editar"_s, u"excluir"_s}));
        menu->actions().back()->trigger();
    };
    respostaDaConfirmacao = false;
    excluir();
    // The question may come after the trigger has returned, so the test waits until it is
    // recorded.
    ASSERT_TRUE(apoio::girarAte([&] { return perguntados.size() == 1; }));
    // Lets pending work run before looking, so a removal that ignored the "no" would have its
    // chance to show.
    QCoreApplication::processEvents();
    EXPECT_EQ(guardados().size(), 1u);
    EXPECT_EQ(cartoes(lista), QStringList{u"Alfa"_s});

    respostaDaConfirmacao = true;
    excluir();
    ASSERT_TRUE(apoio::girarAte([&] { return lista->findChild<QWidget*>(u"sem-perfis"_s) != nullptr; }));
    // The same id twice: once for the refusal and once for the acceptance, with no further
    // question.
    EXPECT_EQ(perguntados, (QStringList{u"a"_s, u"a"_s}));
    EXPECT_EQ(guardados().size(), 0u);
    EXPECT_TRUE(servicos::perfisAgente().todos().isEmpty());
}

// The list shows the account's profiles only, newest change first, and follows a change made
// elsewhere without being opened again.
TEST_F(PerfisAgentesTela, TheListFollowsTheRegistryForItsAccountOnly) {
    PerfilAgente velho = perfil(u"v"_s, u"Velho"_s);
    apoio::aguardar(servicos::perfisAgente().salvar(velho));
    apoio::aguardar(servicos::perfisAgente().salvar(perfil(u"o"_s, u"De outra"_s, u"bia@x.com"_s)));
    PerfisAgentesPage* lista = abrirLista(servicos(u"ANA@x.com"_s));
    EXPECT_EQ(cartoes(lista), QStringList{u"Velho"_s});

    // Without this step both profiles would have the same change time, and newest first would not
    // decide their order.
    relogio::RelogioManual::atual()->avancar(1'000);
    apoio::aguardar(servicos::perfisAgente().salvar(perfil(u"n"_s, u"Novo"_s, u" ana@X.com"_s)));
    QCoreApplication::processEvents();
    EXPECT_EQ(cartoes(lista), (QStringList{u"Novo"_s, u"Velho"_s}));
    relogio::RelogioManual::atual()->avancar(1'000);
    // The registry keeps its own order, with the first profile saved in front, while the page
    // shows the newest first. So this is "Velho", although the page has it second.
    PerfilAgente renomeado = servicos::perfisAgente().todos().front();
    renomeado.nome = u"Velho renomeado"_s;
    // Saving under the same id updates the entry and its change time, so the renamed card moves
    // from second place to first.
    apoio::aguardar(servicos::perfisAgente().salvar(renomeado));
    QCoreApplication::processEvents();
    EXPECT_EQ(cartoes(lista), (QStringList{u"Velho renomeado"_s, u"Novo"_s}));
    apoio::aguardar(servicos::perfisAgente().remover(u"n"_s));
    QCoreApplication::processEvents();
    EXPECT_EQ(cartoes(lista), QStringList{u"Velho renomeado"_s});
}

// A profile's name and description come from the person or a discovered agent: shown as
// written, never read as markup.
TEST_F(PerfisAgentesTela, NameAndDescriptionAreShownAsPlainText) {
    // Holds a tag, an ampersand and an image element. Read as markup, the shown text would differ
    // from the name.
    PerfilAgente p = perfil(u"h"_s, u"<b>Revisor</b> & <img src=x>"_s);
    p.descricao = u"<i>revisa</i> &amp; testa"_s;
    apoio::aguardar(servicos::perfisAgente().salvar(p));
    PerfisAgentesPage* lista = abrirLista(servicos());
    auto* cartao = lista->findChild<QWidget*>(u"perfil-agente-h"_s);
    ASSERT_NE(cartao, nullptr);
    auto* nome = cartao->findChild<QLabel*>(u"nome"_s);
    EXPECT_EQ(nome->text(), p.nome);
    EXPECT_EQ(nome->textFormat(), Qt::PlainText);
    // This label can shorten what it displays, so the comparison uses its full text.
    auto* descricao = cartao->findChild<RotuloLimitado*>(u"descricao"_s);
    ASSERT_NE(descricao, nullptr);
    EXPECT_EQ(descricao->textoInteiro(), p.descricao);
    EXPECT_EQ(descricao->textFormat(), Qt::PlainText);
    auto* avatar = cartao->findChild<QLabel*>(u"avatar"_s);
    // The avatar takes the first character as written, which here is the opening bracket of the
    // tag.
    EXPECT_EQ(avatar->text(), u"<"_s);
    EXPECT_EQ(avatar->textFormat(), Qt::PlainText);
    // Extends the check to the card's other labels, whatever their names.
    for (QLabel* l : cartao->findChildren<QLabel*>())
        EXPECT_NE(l->textFormat(), Qt::RichText) << l->objectName().toStdString();
}

// The tools a profile may allow: every built-in one but background work, image generation,
// sorted by group and name.
TEST_F(PerfisAgentesTela, TheToolCatalogueLeavesBackgroundWorkOut) {
    // With no source passed in, each tool comes from the "Nativas" group, so sorting by group and
    // name comes down to sorting by name.
    const QList<perfis_agentes_page::FerramentaOferecida> lista =
        perfis_agentes_page::catalogoDeFerramentas(nullptr);
    QStringList nomes;
    for (const auto& f : lista) {
        nomes << f.nome;
        EXPECT_EQ(f.grupo, u"Nativas"_s);
    }
    for (const char* fora : {"delegar_em_segundo_plano", "ver_trabalhos_em_segundo_plano",
                             "orientar_trabalho_em_segundo_plano", "cancelar_trabalho_em_segundo_plano"})
        EXPECT_FALSE(nomes.contains(QString::fromLatin1(fora))) << fora;
    EXPECT_TRUE(nomes.contains(u"gerar_imagem"_s));
    EXPECT_TRUE(nomes.contains(u"buscar_arquivos"_s));
    QStringList ordenados = nomes;
    ordenados.sort();
    EXPECT_EQ(nomes, ordenados);
    // `removeDuplicates` changes the list and returns how many entries it removed, so it comes
    // last and must return zero.
    EXPECT_EQ(nomes.removeDuplicates(), 0);
}

// The settings hub's "Perfis de agentes" opens the list; its "Novo perfil" opens a new editor.
TEST_F(PerfisAgentesTela, TheSettingsHubOpensTheListAndTheListTheEditor) {
    // Uses its own navigator and the hub's own services, so it follows the path a person takes and
    // not the fixture's prepared services.
    Navegador raiz;
    auto* hub = new SettingsPage();
    raiz.definirInicio(hub);
    raiz.resize(900, 800);
    raiz.show();
    auto* entrada = hub->findChild<QPushButton*>(u"abrirPerfisAgentes"_s);
    ASSERT_NE(entrada, nullptr);
    EXPECT_EQ(entrada->text(), u"Perfis de agentes"_s);
    QTest::mouseClick(entrada, Qt::LeftButton);
    auto* lista = qobject_cast<PerfisAgentesPage*>(raiz.paginaAtual());
    ASSERT_NE(lista, nullptr);
    QTest::mouseClick(lista->findChild<QPushButton*>(u"criar-perfil"_s), Qt::LeftButton);
    auto* editor = qobject_cast<PerfilAgenteEditorPage*>(raiz.paginaAtual());
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->findChild<QPushButton*>(u"cancelar-perfil-agente"_s), Qt::LeftButton);
    // Cancelling must go back to the same list object, not to a new one or to the hub.
    ASSERT_TRUE(apoio::girarAte([&] { return raiz.paginaAtual() == lista; }));
    EXPECT_TRUE(servicos::perfisAgente().todos().isEmpty());
}

// Looked at light and dark, wide and narrow: nothing cut.
TEST_F(PerfisAgentesTela, CapturesOfTheListAndTheEditor) {
    // The second profile and the editor use this provider, so their model line has a real name to
    // draw.
    configurar({provedor(u"a"_s, u"a-1"_s)});
    PerfilAgente p = perfil(u"p"_s, u"Revisor de código"_s);
    p.descricao = u"Revisa diffs e aponta riscos antes do merge."_s;
    p.ferramentasPermitidas = QStringList{u"grep"_s, u"ler_arquivo"_s};
    apoio::aguardar(servicos::perfisAgente().salvar(p));
    PerfilAgente q = perfil(u"q"_s, u"Pesquisa"_s);
    q.modoModelo = ModeloPerfilAgente::fixo;
    q.provedorId = u"a"_s;
    q.modelo = u"a-1"_s;
    apoio::aguardar(servicos::perfisAgente().salvar(q));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const QString sufixo = escuro ? u"_escuro"_s : u"_claro"_s;
        // One wide and one narrow width, because text that fits at 900 may be cut at 480.
        for (const int largura : {900, 480}) {
            PerfisAgentesPage lista(servicos());
            lista.resize(largura, 640);
            lista.show();
            // Nothing is awaited here: the condition stays false and the event loop runs for 50
            // ms, so sizes are final before the cut check.
            apoio::girarAte([] { return false; }, 50);
            EXPECT_TRUE(apoio::cortados(&lista).isEmpty())
                << apoio::cortados(&lista).join(u" | "_s).toStdString();
            apoio::salvarCaptura(&lista, u"perfis_agentes_"_s + QString::number(largura) + sufixo);
            // A copy with both a fixed model and allowed tools, so the capture includes the
            // provider and tool sections filled in.
            PerfilAgente comFerramentas = p;
            comFerramentas.modoModelo = ModeloPerfilAgente::fixo;
            comFerramentas.provedorId = u"a"_s;
            comFerramentas.modelo = u"a-1"_s;
            PerfilAgenteEditorPage editor(comFerramentas, u"ana@x.com"_s, {}, servicos());
            editor.resize(largura, 900);
            editor.show();
            apoio::girarAte([] { return false; }, 50);
            EXPECT_TRUE(apoio::cortados(&editor).isEmpty())
                << apoio::cortados(&editor).join(u" | "_s).toStdString();
            apoio::salvarCaptura(&editor, u"perfil_agente_editor_"_s + QString::number(largura) + sufixo);
        }
        // Rebuilds the registry for the capture of the empty page. The two profiles are saved
        // again below, so the next theme's pass finds them.
        refazerPerfisAgenteDaRaiz();
        PerfisAgentesPage vazia(servicos());
        vazia.resize(900, 520);
        vazia.show();
        apoio::girarAte([] { return false; }, 50);
        EXPECT_TRUE(apoio::cortados(&vazia).isEmpty())
            << apoio::cortados(&vazia).join(u" | "_s).toStdString();
        apoio::salvarCaptura(&vazia, u"perfis_agentes_vazia"_s + sufixo);
        apoio::aguardar(servicos::perfisAgente().salvar(p));
        apoio::aguardar(servicos::perfisAgente().salvar(q));
    }
    // The theme belongs to the whole process, so the light one is put back after the dark pass.
    tema::aplicar(tema::Modo::claro, 1.0);
}

// A profile saved from a found agent offers "Usar este agente", handed to its service; others do not.
TEST_F(PerfisAgentesTela, AFoundProfileOffersItsUse) {
    PerfilAgente encontrado = perfil(u"descoberto-1"_s, u"Revisor"_s);
    // Having this map is what sets the profile apart from "comum", which is saved without one and
    // gets no use entry.
    encontrado.destinoDescoberto = {
        {u"projeto_id"_s, u"x"_s}, {u"mcp_slug"_s, QString()}, {u"origem"_s, u"PC"_s}};
    apoio::aguardar(servicos::perfisAgente().salvar(encontrado));
    apoio::aguardar(servicos::perfisAgente().salvar(perfil(u"comum"_s, u"Comum"_s)));
    ServicosDosPerfis s = servicos();
    QStringList usados;
    // Records the id in place of running the agent, so the test sees which profile was handed
    // over.
    s.usarPerfilEncontrado = [&usados](QWidget*, const PerfilAgente& p) { usados << p.id; };
    PerfisAgentesPage* lista = abrirLista(s);
    // Returns the menu along with its values, so the caller can trigger an entry after checking
    // their order.
    const auto acoes = [&](const QString& id) {
        auto* cartao = lista->findChild<QWidget*>(u"perfil-agente-"_s + id);
        auto* menu = cartao->findChild<QToolButton*>(u"menu"_s)->findChild<QMenu*>();
        QStringList valores;
        for (QAction* a : menu->actions())
            valores << a->data().toString();
        return std::pair{valores, menu};
    };
    const auto [doEncontrado, menu] = acoes(u"descoberto-1"_s);
    EXPECT_EQ(doEncontrado, (QStringList{u"editar"_s, u"usar"_s, u"excluir"_s}));
    EXPECT_EQ(acoes(u"comum"_s).first, (QStringList{u"editar"_s, u"excluir"_s}));
    // Position 1 is "usar", between "editar" and "excluir".
    menu->actions().at(1)->trigger();
    EXPECT_EQ(usados, QStringList{u"descoberto-1"_s});
}

// The removal dialog's radar closes it without removing and opens the found-agents page.
TEST_F(PerfisAgentesTela, TheRemovalDialogsRadarLeadsToTheFoundAgents) {
    apoio::aguardar(servicos::perfisAgente().salvar(perfil(u"a"_s, u"Alfa"_s)));
    ServicosDosPerfis s = servicos();
    // Puts the real confirmation back in place of the fixture's recorded answer, since the radar
    // button lives in that dialog.
    s.confirmarRemocao = ServicosDosPerfis::doSistema().confirmarRemocao;
    PerfisAgentesPage* lista = abrirLista(s);
    bool clicado = false;
    // The dialog is looked for from a timer started before the removal is triggered, so it is
    // found even if the trigger does not return until the dialog closes.
    QTimer procura;
    QObject::connect(&procura, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* radar = w->findChild<QToolButton*>(u"perfil-agentes-encontrados"_s);
                radar && w->isVisible()) {
                // Stopped before the click, so a later tick cannot press the button a second time.
                procura.stop();
                // The picture is taken first, because the click closes the dialog.
                apoio::salvarCaptura(radar->window(), u"perfil_excluir_com_radar_claro"_s);
                clicado = true;
                radar->click();
                return;
            }
    });
    procura.start(10);
    auto* cartao = lista->findChild<QWidget*>(u"perfil-agente-a"_s);
    auto* menu = cartao->findChild<QToolButton*>(u"menu"_s)->findChild<QMenu*>();
    menu->actions().back()->trigger();
    ASSERT_TRUE(
        apoio::girarAte([&] { return qobject_cast<AgentesEncontradosPage*>(nav.paginaAtual()) != nullptr; }));
    // Confirms that the page was reached through the dialog's button and not some other way.
    EXPECT_TRUE(clicado);
    EXPECT_EQ(guardados().size(), 1u) << "nothing removed";
}

} // namespace
