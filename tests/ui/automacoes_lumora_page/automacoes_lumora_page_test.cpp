/*
 * Drives the hook editor dialog and the automations page through their real widgets, found by
 * object name, and checks what ends up in the hook list, the plugin catalogue and the status line.
 * The cases share process-wide state: the hooks service, the active hooks, the theme, the language
 * and the HTTP client, so each change has to be put back for the next case. The page answers
 * asynchronously, which is why the checks run the event loop until a condition holds instead of
 * reading results straight after a click. Dialogs the page would open are replaced by callbacks,
 * and the store is a local server behind a TLS relay.
 */
#include "ui/automacoes_lumora_page/automacoes_lumora_page.h"

#include "core/app_state/servicos.h"
#include "core/automacoes/automacoes.h"

#include "apoio/captura.h"
#include "apoio/cliente_tls_de_teste.h"
#include "apoio/hooks_de_teste.h"
#include "apoio/mcp_de_teste.h"
#include "apoio/tarefa.h"
#include "core/hooks_lumora/hooks_lumora.h"
#include "core/plugins_lumora/plugins_lumora.h"
#include "core/rede/servidor_http.h"
#include "core/texto/idioma.h"
#include "ui/automacoes_lumora_page/dialogo_de_hook.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"
#include "ui/loja_plugins_page/loja_plugins_page.h"
#include "ui/plugins_acoes/plugins_acoes.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Looks the chip up by the event's internal name, not its visible text, so it works in whichever
// language is applied. A kind without a chip gives null, and the callers dereference the result
// directly.
QPushButton* chip(DialogoDeHook& d, TipoEventoLumora tipo) {
    return d.findChild<QPushButton*>(u"chip-"_s + eventos_lumora::nomeDe(tipo));
}

// Picks the entry by its stored data, so neither the order of the list nor the translated text
// matters. The data is compared as an int. An action missing from the list would make findData
// return -1, which clears the selection.
void escolherAcao(DialogoDeHook& d, TipoAcaoHookLumora acao) {
    auto* combo = d.findChild<QComboBox*>(u"acao"_s);
    combo->setCurrentIndex(combo->findData(int(acao)));
}

// Gives each case an empty hooks file and an empty plugins file. The catalogue belongs to the
// fixture, while the hooks come from the shared services, so the hooks need the explicit reset on
// both sides of a case.
class EditorDeHook : public ::testing::Test {
protected:
    // The case's own catalogue, on the tests' MCP registry; first, so it outlives what uses it.
    CatalogoPluginsLumora plugins{apoio::mcpDeTeste().mcp};
    // The hooks file is removed before the rebuild, so nothing left on disk by an earlier case can
    // be picked up by it.
    void SetUp() override {
        QFile::remove(servicos::hooksLumora().arquivoParaTeste());
        apoio::refazerHooksDaRaiz();
        QFile::remove(plugins.arquivoParaTeste());
    }
    // Here the rebuild comes first and the removal after it, so no file stays behind for the next
    // case. The theme is reset here too, because a failed ASSERT leaves a case before its own
    // reset, while TearDown still runs.
    void TearDown() override {
        apoio::refazerHooksDaRaiz();
        QFile::remove(servicos::hooksLumora().arquivoParaTeste());
        QFile::remove(plugins.arquivoParaTeste());
        tema::aplicar(tema::Modo::claro, 1.0);
    }
};

// Works on one dialog step by step, so each check depends on the clicks and text before it.
TEST_F(EditorDeHook, CreateFollowsTheChipsAndTheIdentifierAndGivesAHookSwitchedOff) {
    DialogoDeHook d;
    d.show();
    auto* criar = d.findChild<QPushButton*>(u"criar"_s);
    auto* id = d.findChild<QLineEdit*>(u"identificador"_s);
    auto* campo = d.findChild<QLineEdit*>(u"campo"_s);
    ASSERT_TRUE(criar && id && campo);
    // The pattern is anchored at the start of the object name, so it counts just the chips: one
    // for each of the ten kinds of event.
    EXPECT_EQ(d.findChildren<QPushButton*>(QRegularExpression(u"^chip-"_s)).size(), 10);
    EXPECT_EQ(d.findChild<QComboBox*>(u"acao"_s)->count(), 3);

    // The button needs both halves, an identifier that is not blank and at least one chip; the
    // next lines take one away at a time.
    EXPECT_FALSE(criar->isEnabled());
    QTest::keyClicks(id, u"aviso-de-falha"_s);
    EXPECT_FALSE(criar->isEnabled()); // no chip yet
    chip(d, TipoEventoLumora::tarefaFalhou)->click();
    EXPECT_TRUE(criar->isEnabled());
    id->setText(u"   "_s);
    EXPECT_FALSE(criar->isEnabled()); // a blank identifier
    // The spaces around the identifier are deliberate: the finished hook must carry it trimmed.
    id->setText(u" aviso-de-falha "_s);
    chip(d, TipoEventoLumora::falhaFerramenta)->click();
    chip(d, TipoEventoLumora::promptEnviado)->click();
    chip(d, TipoEventoLumora::falhaFerramenta)->click(); // chosen, then dropped
    // With T for tarefaFalhou, F for falhaFerramenta and P for promptEnviado, the selection goes
    // T, TF, TFP, TP, P, PT. The last click re-adds T at the end, so the order expected below is P
    // then T.
    chip(d, TipoEventoLumora::tarefaFalhou)->click();
    chip(d, TipoEventoLumora::tarefaFalhou)->click(); // dropped and chosen again: now last
    EXPECT_TRUE(criar->isEnabled());

    // One field for every action: what was typed as a command goes out as the address.
    escolherAcao(d, TipoAcaoHookLumora::shell);
    // Counts the labels instead of finding one, so a second field kept beside the first for
    // another action would show up as a count other than 1.
    int rotulosDoComando = 0;
    for (QLabel* l : d.findChildren<QLabel*>())
        rotulosDoComando += l->text() == DialogoDeHook::rotuloDoCampo(TipoAcaoHookLumora::shell);
    EXPECT_EQ(rotulosDoComando, 1);
    // Typed with outer spaces to tell two things apart: changing the action keeps the text exactly
    // as typed, and trimming happens only when the hook is made.
    QTest::keyClicks(campo, u" https://h.example/gancho "_s);
    escolherAcao(d, TipoAcaoHookLumora::http);
    EXPECT_EQ(campo->text(), u" https://h.example/gancho "_s);
    criar->click();
    ASSERT_TRUE(d.hook());
    const HookLumora& h = *d.hook();
    EXPECT_EQ(h.id, u"aviso-de-falha"_s);
    EXPECT_EQ(h.acao, TipoAcaoHookLumora::http);
    // Comparing lists is sensitive to order, so this checks the order of choosing and not just the
    // set.
    EXPECT_EQ(h.eventos,
              (QList<TipoEventoLumora>{TipoEventoLumora::promptEnviado, TipoEventoLumora::tarefaFalhou}));
    // The whole map is compared, so a key left over from the shell action would fail as well as a
    // wrong address.
    EXPECT_EQ(h.configuracao, (QMap<QString, QString>{{u"url"_s, u"https://h.example/gancho"_s}}));
    // A new hook starts switched off and bound to no conversation, project or permission.
    EXPECT_FALSE(h.habilitado);
    EXPECT_TRUE(h.conversaId.isEmpty() && h.projetoId.isEmpty() && h.permissoes.isEmpty());

    // A notice carries only its text.
    DialogoDeHook aviso;
    // No action is picked here, so the dialog's initial one applies. The text key is present even
    // though nothing was typed. Identifier and chip have to be set before the click, since click()
    // does nothing on a disabled button.
    aviso.findChild<QLineEdit*>(u"identificador"_s)->setText(u"fim"_s);
    chip(aviso, TipoEventoLumora::tarefaConcluida)->click();
    aviso.findChild<QPushButton*>(u"criar"_s)->click();
    ASSERT_TRUE(aviso.hook());
    EXPECT_EQ(aviso.hook()->configuracao, (QMap<QString, QString>{{u"texto"_s, QString()}}));

    // A cancelled dialog gives an empty optional, the same value abrirEditor hands to the page
    // below.
    DialogoDeHook cancelado;
    cancelado.findChild<QPushButton*>(u"cancelar"_s)->click();
    EXPECT_FALSE(cancelado.hook());
    EXPECT_EQ(cancelado.result(), QDialog::Rejected);
}

// The page saves what the editor gives: "Hook criado (desligado): <id>" and a card switched off;
// a refusal of the catalogue is shown as it came; the switch and the removal reach the file.
TEST_F(EditorDeHook, ThePageSavesShowsRefusalsSwitchesAndRemoves) {
    AutomacoesLumoraPage pagina(servicos::hooksLumora(), plugins, servicos::lojaPlugins(), {},
                                servicos::automacoes(), {}, {});
    pagina.resize(620, 600);
    pagina.show();
    EXPECT_TRUE(pagina.findChild<QLabel*>(u"sem-hooks"_s));
    // Stands in for the page's way of opening the editor: the dialog is filled and confirmed in
    // code, with no modal loop waiting for a person. preencher is captured by reference and must
    // be set before novoHook, because calling an empty std::function throws.
    std::function<void(DialogoDeHook&)> preencher;
    pagina.abrirEditor = [&](QWidget* pai) -> std::optional<HookLumora> {
        DialogoDeHook d(pai);
        preencher(d);
        d.findChild<QPushButton*>(u"criar"_s)->click();
        return d.hook();
    };
    // Creates one hook through the page and returns the resulting status line. It waits for the
    // text to differ from the earlier one, so two calls in a row must lead to different messages;
    // a repeated message would run into the 10 second limit and fail.
    const auto criar = [&](const QString& id, TipoAcaoHookLumora acao, const QString& valor) {
        // The values are copied because preencher outlives this call, while the parameters end
        // with it.
        preencher = [&, id, acao, valor](DialogoDeHook& d) {
            d.findChild<QLineEdit*>(u"identificador"_s)->setText(id);
            escolherAcao(d, acao);
            d.findChild<QLineEdit*>(u"campo"_s)->setText(valor);
            chip(d, TipoEventoLumora::tarefaFalhou)->click();
        };
        const QString antes = pagina.textoDoEstado();
        pagina.novoHook();
        EXPECT_TRUE(apoio::girarAte([&] { return pagina.textoDoEstado() != antes; }, 10'000));
        return pagina.textoDoEstado();
    };
    EXPECT_EQ(criar(u"<b>web</b>"_s, TipoAcaoHookLumora::http, u"https://h.example/x"_s),
              u"ID de hook inválido."_s);
    EXPECT_EQ(criar(u"web"_s, TipoAcaoHookLumora::http, u"http://h.example/x"_s),
              u"Hook de HTTP exige uma URL https."_s);
    // The dialog lets an empty command through, as its button looks only at identifier and chips;
    // the refusal comes after it.
    EXPECT_EQ(criar(u"cmd"_s, TipoAcaoHookLumora::shell, u""_s), u"Hook de comando precisa de um comando."_s);
    EXPECT_EQ(criar(u"web"_s, TipoAcaoHookLumora::http, u"https://h.example/x"_s),
              u"Hook criado (desligado): web"_s);
    EXPECT_EQ(criar(u"fim-de-tarefa"_s, TipoAcaoHookLumora::notificacao, u"Acabou"_s),
              u"Hook criado (desligado): fim-de-tarefa"_s);
    // Five attempts were made and three refused, so two stored hooks also show that a refusal
    // leaves nothing behind.
    ASSERT_EQ(servicos::hooksLumora().itens().size(), 2);
    EXPECT_FALSE(servicos::hooksLumora().itens()[0].habilitado);
    // itens() holds what is stored and eventosLumora().hooks() what is in force; a hook that is
    // off appears only in the first.
    EXPECT_TRUE(servicos::eventosLumora().hooks().isEmpty());

    // The card may appear after the status line has changed, so the search is repeated and the
    // predicate keeps the pointer it finds.
    QFrame* cartao = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] { return (cartao = pagina.findChild<QFrame*>(u"hook-web"_s)) != nullptr; }, 5'000));
    // The card names the action and its events in the person's words.
    QStringList textosDoCartao;
    for (QLabel* l : cartao->findChildren<QLabel*>())
        textosDoCartao << l->text();
    EXPECT_TRUE(textosDoCartao.contains(u"HTTP · Tarefa falhou"_s))
        << textosDoCartao.join(u" | "_s).toStdString();
    auto* interruptor = cartao->findChild<Interruptor*>(u"ligado"_s);
    ASSERT_TRUE(interruptor);
    EXPECT_FALSE(interruptor->isChecked());
    // Lets pending layout and paint events run before the page is captured.
    QApplication::processEvents();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        apoio::salvarCaptura(&pagina, escuro ? u"automacoes_hooks_escuro"_s : u"automacoes_hooks_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_TRUE(apoio::cortados(&pagina).isEmpty()) << apoio::cortados(&pagina).join(u"; "_s).toStdString();

    // The click only starts the work; the hook coming into force is what shows that it ended.
    interruptor->click();
    ASSERT_TRUE(apoio::girarAte([] { return !servicos::eventosLumora().hooks().isEmpty(); }, 10'000));
    EXPECT_EQ(servicos::eventosLumora().hooks()[0].id, u"web"_s);
    // The card is looked up again instead of reusing the old pointer, since the page may have
    // rebuilt its cards after the switch.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return (cartao = pagina.findChild<QFrame*>(u"hook-web"_s)) != nullptr; }, 5'000));
    auto* remover = cartao->findChild<QAbstractButton*>(u"remover"_s);
    ASSERT_TRUE(remover);
    remover->click();
    ASSERT_TRUE(apoio::girarAte([] { return servicos::hooksLumora().itens().size() == 1; }, 10'000));
    // The removed hook was switched on, so it has to leave the active hooks as well as the stored
    // list.
    EXPECT_TRUE(servicos::eventosLumora().hooks().isEmpty());
    // Loads the hooks again before comparing, so the remaining entry is checked after a fresh load
    // and not just in the list the removal changed.
    apoio::aguardar(servicos::hooksLumora().carregar());
    EXPECT_EQ(servicos::hooksLumora().itens()[0].id, u"fim-de-tarefa"_s);
}

// Four languages in two themes give eight dialogs. Language and theme are applied before each
// dialog is built, so its texts and sizes are made under them.
TEST_F(EditorDeHook, TheEditorLightDarkAndTranslated) {
    for (const char* codigo : {"pt", "en", "es", "ja"}) {
        Idioma::aplicar(QString::fromLatin1(codigo));
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            DialogoDeHook d;
            d.show();
            chip(d, TipoEventoLumora::antesFerramenta)->click();
            escolherAcao(d, TipoAcaoHookLumora::shell);
            d.findChild<QLineEdit*>(u"identificador"_s)->setText(u"aviso-de-falha"_s);
            QApplication::processEvents();
            EXPECT_TRUE(apoio::cortados(&d).isEmpty())
                << codigo << ": " << apoio::cortados(&d).join(u"; "_s).toStdString();
            // A std::string makes the == below compare characters; on a const char* it would
            // compare addresses.
            const std::string lingua = codigo;
            // The kinds of event and the example id read in the person's language; the file's
            // own name of a kind is its tooltip.
            QPushButton* antes = chip(d, TipoEventoLumora::antesFerramenta);
            EXPECT_EQ(antes->toolTip(), u"antesFerramenta"_s);
            EXPECT_EQ(antes->text(), lingua == "pt"   ? u"Antes de uma ferramenta"_s
                                     : lingua == "en" ? u"Before a tool"_s
                                     : lingua == "es" ? u"Antes de una herramienta"_s
                                                      : u"ツールの実行前"_s);
            // Japanese falls into the last branch, so it shows the same example identifier as
            // English.
            EXPECT_EQ(d.findChild<QLineEdit*>(u"identificador"_s)->placeholderText(),
                      lingua == "pt"   ? u"aviso-de-falha"_s
                      : lingua == "es" ? u"aviso-de-fallo"_s
                                       : u"failure-notice"_s);
            // Walks the enum by number, which relies on its values running without gaps from 0 to
            // cancelamento. A new kind placed after cancelamento would not be covered until this
            // bound is moved.
            for (int i = 0; i <= int(TipoEventoLumora::cancelamento); ++i)
                EXPECT_NE(chip(d, TipoEventoLumora(i))->text(), eventos_lumora::nomeDe(TipoEventoLumora(i)))
                    << codigo << " " << i;
            if (lingua == "pt" || lingua == "en")
                apoio::salvarCaptura(&d, u"dialogo_de_hook_%1_%2"_s.arg(QLatin1String(codigo),
                                                                        escuro ? u"escuro"_s : u"claro"_s));
            // "Novo hook" is the Portuguese title, so finding it in another language means the
            // title was not translated.
            if (lingua != "pt") EXPECT_NE(d.windowTitle(), u"Novo hook"_s) << codigo;
        }
    }
    // The language is process-wide, so it goes back to Portuguese before the narrow window is
    // built and before the next case.
    Idioma::aplicar(u"pt"_s);
    // A narrow window: the fields scroll, the actions stay whole.
    DialogoDeHook estreito;
    estreito.resize(360, 300);
    estreito.show();
    QApplication::processEvents();
    EXPECT_TRUE(apoio::cortados(&estreito).isEmpty())
        << apoio::cortados(&estreito).join(u"; "_s).toStdString();
    apoio::salvarCaptura(&estreito, u"dialogo_de_hook_360x300"_s);
}

// Builds a manifest with a single hook component, whose id decides whether validation can succeed.
// It claims to be enabled, yet the installs below must still come out switched off. The author
// holds markup so that the store page can be checked for showing it literally.
QByteArray manifestoDeTeste(const char* id, const char* nome, const char* componente) {
    return json::bytes(Json{{"schema", "lumora.plugin.v1"},
                            {"id", id},
                            {"nome", nome},
                            {"versao", "1.0.0"},
                            {"origem", "externo"},
                            {"autor", "Ana <b>Souza</b>"},
                            {"descricao", "Avisa quando uma tarefa falha."},
                            {"componentes", Json::array({Json{{"tipo", "hook"}, {"id", componente}}})},
                            {"habilitado", true}});
}

// Plugins from a store over HTTPS (the TLS stand-in): one by its manifest's address, one from
// the store's list; both installed switched off, a refusal shown as it came, the switch
// validating again.
TEST_F(EditorDeHook, PluginsByLinkAndFromTheStore) {
    // Follows two plugins through one page: refused, installed, listed in the store, switched on,
    // and then the failures in English. The steps build on each other, so itens()[0] stays the
    // plugin installed first, by link.
    servidor_http::ServidorHttp http;
    http.rota("GET", u"/m.json"_s,
              [](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
                  r->responder(200, manifestoDeTeste("aviso.plugin", "Aviso de falhas", "aviso-de-falha"));
              });
    // Two entries, each wrapped as a "manifesto" object. The second asks for a hook called
    // "nenhum", which is never made available, so it can be listed but not installed.
    http.rota("GET", u"/loja.json"_s,
              [](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
                  r->responder(200, "{\"plugins\":[{\"manifesto\":" +
                                        manifestoDeTeste("relatorio.plugin", "Relatório", "aviso-de-falha") +
                                        "},{\"manifesto\":" +
                                        manifestoDeTeste("faltando.plugin", "Faltando", "nenhum") + "}]}");
              });
    // Carries two problems at once, a version with two parts instead of three and an unknown
    // component, to check that both reach the person.
    http.rota("GET", u"/dois.json"_s,
              [](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
                  Json m = json::ler(manifestoDeTeste("dois.problemas", "Dois", "nenhum"));
                  m["versao"] = "1.2";
                  r->responder(200, json::bytes(m));
              });
    // The server must be listening before its port is read for the relay. The client that was in
    // place is kept in original and put back at the end.
    ASSERT_TRUE(http.ouvir());
    apoio::RetransmissorTls tls(http.porta());
    const auto original = apoio::ClienteTlsDeTeste::instalar(tls.porta());
    bool temHook = false;
    AutomacoesLumoraPage pagina(servicos::hooksLumora(), plugins, servicos::lojaPlugins(),
                                [&] {
                                    ValidadorPluginLumora::Disponiveis d;
                                    if (temHook) d[TipoComponentePlugin::hook] = {u"aviso-de-falha"_s};
                                    return d;
                                },
                                servicos::automacoes(), {}, {});
    pagina.fonteDaLoja = apoio::ClienteTlsDeTeste::endereco(u"/loja.json"_s);
    // Every install shows the plugin's sheet first and is counted after it.
    QStringList fichas;
    int contagens = 0;
    // A reference to the page's own services, so the callbacks set here are the ones its install
    // buttons use. Returning true from ficha plays the person accepting the sheet.
    AcoesDePlugins::Servicos& acoes = pagina.acoesDePlugins().servicos();
    acoes.ficha = [&](QWidget*, const ManifestoPluginLumora& m, bool paraInstalar) {
        EXPECT_TRUE(paraInstalar);
        fichas << m.id;
        return true;
    };
    acoes.contar = [&]() -> QCoro::Task<> {
        ++contagens;
        co_return;
    };
    pagina.resize(620, 900);
    pagina.show();
    EXPECT_TRUE(pagina.findChild<QLabel*>(u"sem-plugins"_s));
    // Clicks and waits for the status line to change (the work may end within the click).
    const auto clicar = [&](QAbstractButton* botao) {
        const QString antes = pagina.textoDoEstado();
        botao->click();
        EXPECT_TRUE(apoio::girarAte([&] { return pagina.textoDoEstado() != antes; }, 20'000))
            << antes.toStdString();
        return pagina.textoDoEstado();
    };
    // The card now shown (a replaced one may wait hidden for its deletion).
    const auto visivel = [&](const QString& nome) -> QFrame* {
        for (QFrame* f : pagina.findChildren<QFrame*>(nome))
            if (f->isVisible()) return f;
        return nullptr;
    };
    auto* link = pagina.findChild<QLineEdit*>(u"link-do-manifesto"_s);
    auto* instalar = pagina.findChild<QPushButton*>(u"instalar-por-link"_s);
    ASSERT_TRUE(link && instalar);

    link->setText(u"http://h.example/m.json"_s);
    EXPECT_EQ(clicar(instalar), u"Informe um endereço HTTPS de manifesto."_s);
    link->setText(apoio::ClienteTlsDeTeste::endereco(u"/m.json"_s));
    EXPECT_EQ(clicar(instalar), u"Componente não encontrado: hook:aviso-de-falha."_s);
    // Same link, same manifest: only the available hook changes, which turns the refusal into an
    // install.
    temHook = true;
    EXPECT_EQ(clicar(instalar), u"Instalado (desligado): Aviso de falhas"_s);
    ASSERT_EQ(plugins.itens().size(), 1);
    // Two sheets for three clicks: the http address was turned down before a sheet was shown,
    // while the missing component was refused after one.
    EXPECT_EQ(fichas, (QStringList{u"aviso.plugin"_s, u"aviso.plugin"_s}));
    EXPECT_EQ(contagens, 1) << "only the install that went through is counted";
    EXPECT_FALSE(plugins.itens()[0].habilitado);

    pagina.findChild<QPushButton*>(u"ver-loja"_s)->click();
    QFrame* daLoja = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] { return (daLoja = pagina.findChild<QFrame*>(u"loja-relatorio.plugin"_s)) != nullptr; }, 20'000));
    // The store lists this plugin although its component does not exist; the check comes on
    // install.
    EXPECT_TRUE(pagina.findChild<QFrame*>(u"loja-faltando.plugin"_s));
    // The new rows are laid out (posted layout requests) before the page is looked at.
    apoio::girarAte([] { return false; }, 100);
    // The author's name comes from outside: shown as written, markup included.
    bool autorComoTexto = false;
    // Text and format must match on the same label. text() returns the raw string however it is
    // drawn, so only Qt::PlainText shows that the tags are not interpreted.
    for (QLabel* l : daLoja->findChildren<QLabel*>())
        autorComoTexto |= l->text() == u"de Ana <b>Souza</b> · Avisa quando uma tarefa falha."_s &&
                          l->textFormat() == Qt::PlainText;
    EXPECT_TRUE(autorComoTexto);
    EXPECT_TRUE(pagina.findChild<LojaPluginsPage*>()) << "the store is a page of its own over this one";
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        apoio::girarAte([] { return false; }, 50);
        apoio::salvarCaptura(&pagina,
                             escuro ? u"automacoes_plugins_escuro"_s : u"automacoes_plugins_claro"_s);
    }
    EXPECT_TRUE(apoio::cortados(&pagina).isEmpty()) << apoio::cortados(&pagina).join(u"; "_s).toStdString();
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_EQ(clicar(daLoja->findChild<QPushButton*>(u"instalar"_s)), u"Instalado (desligado): Relatório"_s);
    EXPECT_EQ(contagens, 2);
    // The installed one turns into its mark without the catalogue being asked again.
    QFrame* instalado = nullptr;
    // The old row and the new one can exist together under one name, so the search goes through
    // them all and takes the one that carries the "instalado" mark.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            for (QFrame* f : pagina.findChildren<QFrame*>(u"loja-relatorio.plugin"_s))
                if (f->findChild<QLabel*>(u"instalado"_s)) instalado = f;
            return instalado != nullptr;
        },
        5'000));
    EXPECT_FALSE(instalado->findChild<QPushButton*>(u"instalar"_s));
    EXPECT_EQ(
        clicar(pagina.findChild<QFrame*>(u"loja-faltando.plugin"_s)->findChild<QPushButton*>(u"instalar"_s)),
        u"Componente não encontrado: hook:nenhum."_s);
    ASSERT_EQ(plugins.itens().size(), 2);
    // Going back removes the store page, possibly later than the click, so the case waits until it
    // is gone before using the cards beneath.
    pagina.findChild<QToolButton*>(u"loja-plugins-voltar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina.findChild<LojaPluginsPage*>(); }, 20'000));

    // Switching on validates again: without the hook it stays off and says why.
    QFrame* cartao = nullptr;
    ASSERT_TRUE(
        apoio::girarAte([&] { return (cartao = visivel(u"plugin-aviso.plugin"_s)) != nullptr; }, 5'000));
    // The component disappears after the install, so the earlier validation no longer holds and
    // the switch must be refused.
    temHook = false;
    EXPECT_EQ(clicar(cartao->findChild<Interruptor*>(u"ligado"_s)),
              u"Componente não encontrado: hook:aviso-de-falha."_s);
    EXPECT_FALSE(plugins.itens()[0].habilitado);
    temHook = true;
    ASSERT_TRUE(
        apoio::girarAte([&] { return (cartao = visivel(u"plugin-aviso.plugin"_s)) != nullptr; }, 5'000));
    // Waits on the catalogue here instead of the status line, since what matters is that the
    // plugin really became enabled.
    cartao->findChild<Interruptor*>(u"ligado"_s)->click();
    EXPECT_TRUE(
        apoio::girarAte([this] { return plugins.itens()[0].habilitado; }, 10'000));

    // In another language every sentence of a refusal is translated, the names kept.
    Idioma::aplicar(u"en"_s);
    // Both problems are joined into one line with a space, and "hook:nenhum" stays as it is
    // because it is a name.
    link->setText(apoio::ClienteTlsDeTeste::endereco(u"/dois.json"_s));
    EXPECT_EQ(clicar(instalar), u"Invalid semantic version. Component not found: hook:nenhum."_s);
    link->setText(u"ftp://x"_s);
    EXPECT_EQ(clicar(instalar), u"Enter an HTTPS manifest address."_s);
    // The store's failures too: its status, and a store that is not there in the system's words.
    link->setText(apoio::ClienteTlsDeTeste::endereco(u"/nada.json"_s));
    EXPECT_EQ(clicar(instalar), u"The catalogue answered 404."_s);
    // Port 0 lets the system pick a free port. Closing the listener at once leaves a port number
    // where nothing answers, so the connection fails without depending on a fixed port.
    QTcpServer fechado;
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost, 0));
    const quint16 porta = fechado.serverPort();
    fechado.close();
    // The return value is dropped on purpose: the client to restore is the one already held in
    // original.
    apoio::ClienteTlsDeTeste::instalar(porta);
    link->setText(apoio::ClienteTlsDeTeste::endereco(u"/m.json"_s));
    const QString semLoja = clicar(instalar);
    // Only the opening is fixed, because the rest is the system's own wording; the size check then
    // makes sure that some reason follows it.
    EXPECT_TRUE(semLoja.startsWith(u"Could not reach the store: "_s)) << semLoja.toStdString();
    EXPECT_GT(semLoja.size(), qsizetype(u"Could not reach the store: "_s.size())) << "the reason is kept";
    // Language and HTTP client are process-wide and TearDown does not reset them, so they are put
    // back here for the cases that follow.
    Idioma::aplicar(u"pt"_s);
    transport::clienteHttp() = original;
}

} // namespace
