// The website chats page and the chat editor against the account server's stand-in: the
// cards show each chat's state, domains and embed code as received; the code reaches the
// clipboard only by the copy button; the editor sends one whole body by POST and then PATCH,
// refuses a blank name before any request, keeps the page open when the logo step fails, and
// shows a chat key once; the page reloads only after an editor that stored something.

#include "ui/mensagens/chat_site_acoes.h"

#include "mensagens/mensagens_apoio.h"

#include "core/base/assincrono.h"
#include "core/diagnostico/log_local.h"
#include "data/store.h"
#include "mensagens/site/aparencia_chat_site.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/servicos_das_midias.h"
#include "ui/base/tema.h"
#include "ui/mensagens/cartao_dos_canais.h"
#include "ui/mensagens/editor_chat_site.h"
#include "ui/mensagens/relatorio_chat_site.h"
#include "ui/mensagens/servicos_dos_canais.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Encodes a solid square of `lado` pixels as PNG in memory, so the logo tests need no image on
// disk. The size is a choice of each test: 100 and 64 both differ from the 256 by 256 that the
// upload is expected to carry.
QByteArray png(int lado) {
    QImage imagem(lado, lado, QImage::Format_ARGB32);
    imagem.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    imagem.save(&b, "PNG");
    return bytes;
}

// Builds a chat record with four keys, then lets `resto` add to them or replace them. It has no
// `ativo`, `modo` or `dominios` unless the caller passes them, which is how a test exercises what
// the page assumes for an absent key. `chat(u"w1"_s)` is named "Loja w1", a name that later
// assertions rely on.
Json chat(const QString& id, Json resto = Json::object()) {
    Json c{{"id", json::js(id)},
           {"nome", json::js(u"Loja "_s + id)},
           {"codigo", json::js(u"<script src=\"https://lumora.example/chat.js\" data-chat=\""_s + id +
                               u"\"></script>"_s)},
           {"previa_url", json::js(u"https://lumora.example/chat/"_s + id)}};
    // Assigning by key replaces a default in place and appends an unknown key, so a `resto` with
    // `nome` would win over the "Loja" name.
    for (auto it = resto.begin(); it != resto.end(); ++it)
        c[it.key()] = it.value();
    return c;
}

class ChatsDoSiteTela : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        // Notices are cleared before and after each test because two tests compare the whole list
        // of visible notices, and one left over would make that comparison fail.
        AvisoNoTopo::esconderAvisos();
        canais_mensagens::ServicosDosCanais s;
        // Stands for reloading the inbox's accounts and just counts the calls. It is the visible
        // sign that the page finished its reload after an editor stored something: the tests wait
        // for 1, or expect 0 when nothing was saved.
        s.recarregarContas = [this]() -> QCoro::Task<> {
            ++recargasDasContas;
            co_return;
        };
        // These lambdas read the members when called, not when installed, so a test can fill
        // `contasDaCaixa` or `agentes` after SetUp, as long as it does so before opening what uses
        // them.
        s.contas = [this] { return contasDaCaixa; };
        s.agentes = [this] { return agentes; };
        s.atendenteCarregado = [] { return true; };
        canais_mensagens::instalar(s);
        // At 1100 wide the editor shows its preview beside the form. The layout test depends on
        // this starting width and shrinks the window to 800 to get the tabs.
        tela.resize(1100, 900);
        tela.show();
    }
    // The order matters. Panels are closed first, while the page and the services behind them
    // still exist; then the page goes, and last the services, whose lambdas hold this fixture's
    // address and must not outlive it. The theme is put back because several tests end in the dark
    // one.
    void TearDown() override {
        // More than one panel can be open, such as a dialog over the editor, so the loop asks
        // again after each close. The spin lets the closing finish; without it the same panel
        // could be returned again.
        while (largura::Painel* p = largura::painelAberto(&tela)) {
            p->fechar();
            girar(30);
        }
        // `pagina` is null when the test did not call `abrirPagina()` or the page is already
        // destroyed, and deleting null does nothing.
        delete pagina;
        girar(30);
        canais_mensagens::instalar({});
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // The page in the test window, loaded.
    ChatsDoSitePage* abrirPagina() {
        pagina = new ChatsDoSitePage(&tela);
        // Replaces the file picker of each editor this page opens with the value of
        // `logoEscolhida`. The value is read when the picker runs, so a test sets it before
        // pressing the logo button; while it is unset, the picker answers as if nothing was
        // chosen.
        pagina->ajustarEditor = [this](ServicosDoEditorDoChat& s) {
            s.escolherLogo = [this](QWidget*) -> QCoro::Task<std::optional<QByteArray>> {
                co_return logoEscolhida;
            };
        };
        pagina->resize(tela.size());
        pagina->show();
        // EXPECT is used because this method returns a value, and the ASSERT macros compile only
        // in functions that return void. The same holds for the other helpers that return a
        // pointer.
        EXPECT_TRUE(apoio::girarAte([&] { return !pagina->carregando(); }, 20'000));
        // The cards laid into a page already on screen are shown by a posted event: let it
        // run, or a press could meet a card not shown yet.
        QCoreApplication::processEvents();
        return pagina;
    }
    // Gives the editor only when it is the content of the open panel. It is null when no panel is
    // open and also when the panel holds a dialog, so the tests use it both to wait for the editor
    // to open and to wait for it to close.
    EditorDoChatDoSite* editor() {
        largura::Painel* p = largura::painelAberto(&tela);
        return p ? qobject_cast<EditorDoChatDoSite*>(p->conteudo()) : nullptr;
    }
    // Opens the editor from the page (a card's "Editar" or "Adicionar site").
    EditorDoChatDoSite* abrirEditor(const QString& botao) {
        // The lookup starts at the page, so the name can belong to a card's button or to the
        // page's own. A missing button is recorded as a failure and yields null, which is why
        // callers assert the result before using it.
        auto* b = pagina->findChild<QPushButton*>(botao);
        EXPECT_TRUE(b) << botao.toStdString();
        if (!b) return nullptr;
        b->click();
        EXPECT_TRUE(apoio::girarAte([&] { return editor() != nullptr; }, 20'000));
        girar(30);
        return editor();
    }
    // Finds a named descendant and records a failure that carries the name when it is absent. A
    // null `w` is accepted, so calls can be nested: if the outer lookup fails, the inner one also
    // reports and returns null instead of touching a null widget.
    template <class T> T* no(QWidget* w, const QString& nome) {
        T* r = w ? w->findChild<T*>(nome) : nullptr;
        EXPECT_TRUE(r) << nome.toStdString();
        return r;
    }
    // Parses the recorded bodies in the order the requests arrived, so index 1 is the second
    // attempt. The tests give the exact path: `/site` does not count requests to
    // `/site/<id>/logo`, which is what makes "one creation, two uploads" checkable.
    QList<Json> corpos(const QByteArray& metodo, const QString& caminho) const {
        QList<Json> r;
        for (const apoio::PedidoGravado& p : servidor.mensagens.pedidos(metodo, caminho))
            r << json::ler(p.corpo);
        return r;
    }
    // Saves a picture only when the environment variable names a folder, so an ordinary run writes
    // nothing and skips the extra spin. No assertion depends on the picture, and a null widget is
    // ignored.
    void capturar(QWidget* w, const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty() || !w) return;
        girar(40);
        QDir().mkpath(pasta);
        w->grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }
    // Presses the dialog's button `i` (0: the first) once it is on screen.
    void responderDialogo(const QString& nome, int i) {
        // The dialog is recognised by its content's object name, so the editor's panel underneath
        // cannot be mistaken for it. In the confirmations used here button 0 cancels and button 1
        // goes ahead. A failed ASSERT leaves this helper only, and the test that called it carries
        // on.
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                largura::Painel* p = largura::painelAberto(&tela);
                return p && p->conteudo() && p->conteudo()->objectName() == nome;
            },
            20'000));
        largura::painelAberto(&tela)
            ->conteudo()
            ->findChild<QPushButton*>(u"botao-"_s + QString::number(i))
            ->click();
        // Gives the press time to take effect, so that a check for "nothing was sent" right after
        // a cancel would notice a request that did go out.
        girar(60);
    }

    QWidget tela;
    // The page is a child of `tela` and may be destroyed with it or by TearDown. The guarded
    // pointer turns null then, rather than dangling.
    QPointer<ChatsDoSitePage> pagina;
    int recargasDasContas = 0;
    // The inbox's channel accounts as the inbox state holds them.
    QList<ContaMensageiro> contasDaCaixa;
    QList<Json> agentes;
    std::optional<QByteArray> logoEscolhida;
};

} // namespace

TEST_F(ChatsDoSiteTela, EachCardShowsItsStateDomainsAndTheCodeAsReceived) {
    // Row i becomes chat `w<i>`. An explicit `ativo` false wins over any mode: row 0 has
    // "automatico" and still reads "Desligado". An absent `ativo` counts as on, as in row 1, and
    // so does a value that is not a boolean, the "sim" of row 3. Without a mode, or with
    // "desligado", the card says that people answer. An absent and an empty domain list give the
    // same text.
    const struct {
        Json resto;
        QString estado, dominios;
    } casos[] = {
        {{{"ativo", false}, {"modo", "automatico"}}, u"Desligado"_s, u"Sem domínio: só abre na prévia"_s},
        {{{"modo", "sugerir"}, {"dominios", Json::array({"a.com", "*.b.com"})}},
         u"IA sugere"_s,
         u"a.com, *.b.com"_s},
        {{{"ativo", true}, {"modo", "automatico"}, {"dominios", Json::array()}},
         u"IA responde"_s,
         u"Sem domínio: só abre na prévia"_s},
        {{{"ativo", "sim"}}, u"Só pessoas"_s, u"Sem domínio: só abre na prévia"_s},
        {{{"modo", "desligado"}}, u"Só pessoas"_s, u"Sem domínio: só abre na prévia"_s},
    };
    for (int i = 0; i < int(std::size(casos)); ++i)
        servidor.mensagens.sites.append(chat(u"w"_s + QString::number(i), casos[i].resto));
    // Changed after the records are built, so that a name holding markup reaches the card. The
    // check further down expects the tags to appear as typed letters.
    servidor.mensagens.sites[0]["nome"] = "<b>Loja</b> & <i>cia</i>";
    // A list item of the wrong type, put last so that the indexes of the valid chats still match
    // those of `casos`.
    servidor.mensagens.sites.append(Json::array({1, 2}));
    abrirPagina();
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/site"_s).size(), 1);
    ASSERT_EQ(pagina->chats().size(), int(std::size(casos))) << "items that are not objects are skipped";
    for (int i = 0; i < int(std::size(casos)); ++i) {
        auto* cartao = no<QWidget>(pagina, u"chat-site-w"_s + QString::number(i));
        ASSERT_TRUE(cartao);
        EXPECT_EQ(no<QLabel>(cartao, u"chat-site-estado"_s)->text(), casos[i].estado) << i;
        EXPECT_EQ(no<QLabel>(cartao, u"chat-site-dominios-do-cartao"_s)->text(), casos[i].dominios) << i;
        auto* codigo = no<QLabel>(cartao, u"chat-site-codigo-texto"_s);
        EXPECT_EQ(codigo->text(), json::qs(servidor.mensagens.sites[i]["codigo"]));
        EXPECT_EQ(codigo->textFormat(), Qt::PlainText);
    }
    auto* nome = no<QLabel>(no<QWidget>(pagina, u"chat-site-w0"_s), u"chat-site-nome-do-cartao"_s);
    EXPECT_EQ(nome->text(), u"<b>Loja</b> & <i>cia</i>"_s);
    EXPECT_EQ(nome->textFormat(), Qt::PlainText);
    tema::aplicar(tema::Modo::claro, 1.0);
    capturar(pagina, u"chats_do_site_claro"_s);
}

TEST_F(ChatsDoSiteTela, AFailedRefreshKeepsTheCardsAndTheNextLoadClearsTheError) {
    abrirPagina();
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"chat-site-vazio"_s)) << "an answer without chats is empty";
    servidor.mensagens.sites.append(chat(u"w1"_s));
    aguardar(pagina->carregar());
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"chat-site-w1"_s));
    // The failure is used up by the next matching request. The load right below meets the 500, and
    // the one after it gets a normal answer with no further setup.
    servidor.mensagens.falhar("GET", u"/site"_s, {500});
    aguardar(pagina->carregar());
    EXPECT_FALSE(pagina->erro().isEmpty());
    EXPECT_TRUE(pagina->findChild<QLabel*>(u"chat-site-erro-da-lista"_s));
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"chat-site-w1"_s)) << "the previous cards stay";
    // An error with cards present must not be shown as an empty list; the two states exclude each
    // other even though the load returned no chats.
    EXPECT_FALSE(pagina->findChild<QWidget*>(u"chat-site-vazio"_s));
    aguardar(pagina->carregar());
    EXPECT_TRUE(pagina->erro().isEmpty());
    EXPECT_FALSE(pagina->findChild<QLabel*>(u"chat-site-erro-da-lista"_s));
}

TEST_F(ChatsDoSiteTela, OnlyTheCopyButtonPutsTheCodeOnTheClipboard) {
    servidor.mensagens.sites.append(chat(u"w1"_s));
    // Seeds the clipboard with a known text, so the check after opening can tell "left alone" from
    // "was empty".
    QGuiApplication::clipboard()->setText(u"antes"_s);
    abrirPagina();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"antes"_s) << "showing the code copies nothing";
    no<QToolButton>(pagina, u"chat-site-copiar"_s)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), json::qs(servidor.mensagens.sites[0]["codigo"]));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Código copiado. Cole antes do </body> do seu site."_s});
}

TEST_F(ChatsDoSiteTela, TheChannelsCardRowOpensThePage) {
    // This test does not call `abrirPagina()`: the row builds its own page inside a panel and
    // `pagina` stays null. TearDown's panel loop is what closes that page.
    QWidget* cartao = canais_mensagens::cartaoDosCanais();
    ASSERT_TRUE(cartao);
    auto* coluna = new QVBoxLayout(&tela);
    coluna->addWidget(cartao);
    coluna->addStretch(1);
    girar(30);
    auto* linha = dynamic_cast<Tocavel*>(cartao->findChild<QWidget*>(u"conexao-chat-do-site"_s));
    ASSERT_TRUE(linha);
    capturar(&tela, u"canais_com_chat_do_site_claro"_s);
    // Applied before the row is pressed, so the page is drawn in the dark theme from the start.
    tema::aplicar(tema::Modo::escuro, 1.0);
    linha->tocar();
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            largura::Painel* p = largura::painelAberto(&tela);
            auto* pg = p ? qobject_cast<ChatsDoSitePage*>(p->conteudo()) : nullptr;
            return pg && !pg->carregando();
        },
        20'000));
    capturar(&tela, u"chats_do_site_vazio_escuro"_s);
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/site"_s).size(), 1);
}

TEST_F(ChatsDoSiteTela, ANewChatIsCheckedThenCreatedWithOneWholeBody) {
    abrirPagina();
    EditorDoChatDoSite* e = abrirEditor(u"chat-site-criar"_s);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->findChild<QLabel*>() != nullptr);
    bool titulo = false;
    for (QLabel* l : e->findChildren<QLabel*>())
        titulo |= l->text() == u"Novo chat do site"_s;
    EXPECT_TRUE(titulo);
    EXPECT_FALSE(e->findChild<QToolButton*>(u"chat-site-apagar"_s)) << "nothing to delete yet";

    // Three spaces are not an empty string, so this shows that the name is judged after trimming.
    // The spin that follows gives a wrongly sent request time to be recorded before the test says
    // there was none.
    no<QLineEdit>(e, u"chat-site-nome"_s)->setText(u"   "_s);
    no<QPushButton>(e, u"chat-site-salvar"_s)->click();
    girar(60);
    EXPECT_EQ(no<QLabel>(e, u"chat-site-erro"_s)->text(),
              u"Dê um nome ao chat (aparece no topo da janela)."_s);
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/site"_s).isEmpty()) << "nothing sent";

    no<QLineEdit>(e, u"chat-site-nome"_s)->setText(u"  Loja  "_s);
    auto* cor = no<QLineEdit>(e, u"site-aparencia-primaria"_s);
    // Cleared first because typed keys are added to the text already there. Typing goes through
    // real key events, which also emit `textEdited`; `setText` does not.
    cor->clear();
    QTest::keyClicks(cor, u"#ab12cd"_s);
    // Mixes a comma, a semicolon, a space and blank lines. The body must carry exactly three
    // domains, so each separator splits and the empty pieces left by the two line ends are
    // dropped.
    no<QPlainTextEdit>(e, u"chat-site-dominios"_s)->setPlainText(u"a.com, b.com;c.com\n\n"_s);
    // The press takes day 4 out of the chosen days, which is why the body below lists days 0 to 3.
    no<QPushButton>(e, u"chat-site-dia-4"_s)->click();
    tema::aplicar(tema::Modo::claro, 1.0);
    capturar(largura::painelAberto(&tela), u"editor_chat_site_claro"_s);
    no<QPushButton>(e, u"chat-site-salvar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return editor() == nullptr; }, 20'000)) << "a save closes the editor";
    const QList<Json> enviados = corpos("POST", u"/site"_s);
    ASSERT_EQ(enviados.size(), 1);
    const Json& b = enviados[0];
    // The keys are compared as an ordered list, so the test fails on a missing key, an extra key
    // and a changed order alike. A new field in the editor's body has to be added here in its
    // place.
    QStringList chaves;
    for (auto it = b.begin(); it != b.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves,
              (QStringList{u"prechat"_s,         u"notificacoes"_s, u"identidade"_s,  u"departamentos"_s,
                           u"roteamento"_s,      u"paginas"_s,      u"webhooks"_s,    u"nome"_s,
                           u"subtitulo"_s,       u"cor"_s,          u"posicao"_s,     u"aparencia"_s,
                           u"saudacao"_s,        u"fora_horario"_s, u"horario"_s,     u"idioma"_s,
                           u"dominios"_s,        u"pedir_nome"_s,   u"pedir_email"_s, u"aviso"_s,
                           u"privacidade_url"_s, u"ativo"_s,        u"modo"_s,        u"agente"_s}));
    EXPECT_EQ(b["nome"], "Loja");
    // Typed in small letters and sent in capitals: the editor normalises a colour that was edited.
    EXPECT_EQ(b["cor"], "#AB12CD");
    EXPECT_EQ(b["dominios"], Json::array({"a.com", "b.com", "c.com"}));
    EXPECT_EQ(b["horario"], (Json{{"ligado", false},
                                  {"dias", Json::array({0, 1, 2, 3})},
                                  {"inicio", "09:00"},
                                  {"fim", "18:00"},
                                  {"fuso", "America/Sao_Paulo"}}))
        << "the whole business hours go out even when off";
    EXPECT_EQ(b["modo"], "desligado") << "no agent: people answer";
    // The colour typed above changes `cor` only; the appearance object still equals the default
    // one built from no stored value.
    EXPECT_EQ(b["aparencia"], aparencia_chat_site::aparenciaPadraoDoSite(std::nullopt));
    EXPECT_EQ(b["notificacoes"]["silencio"]["fuso"], "America/Sao_Paulo");
    // The page reloads its list, then the inbox's channel accounts.
    ASSERT_TRUE(apoio::girarAte([&] { return recargasDasContas == 1; }, 20'000));
    // One request from opening the page and one from the reload. The account reload runs after the
    // list's, so once the counter reads 1 the second request is already recorded.
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/site"_s).size(), 2);
    EXPECT_EQ(pagina->chats().size(), 1);
}

TEST_F(ChatsDoSiteTela, LeavingByBackSendsAndReloadsNothing) {
    // The swatch's object name has the colour in capitals while the stored value has small
    // letters, so a match that ignored case would mark it and fail the check below.
    servidor.mensagens.sites.append(chat(u"w1"_s, Json{{"cor", "#2563eb"}}));
    abrirPagina();
    EditorDoChatDoSite* e = abrirEditor(u"chat-site-editar-w1"_s);
    ASSERT_TRUE(e);
    EXPECT_FALSE(no<QPushButton>(e, u"chat-site-cor-#2563EB"_s)->isChecked())
        << "a colour stored in small letters marks no swatch";
    no<QLineEdit>(e, u"chat-site-nome"_s)->setText(u"Outro"_s);
    no<QToolButton>(e, u"chat-site-voltar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return editor() == nullptr; }, 20'000));
    girar(60);
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/site"_s).size(), 1);
    EXPECT_TRUE(servidor.mensagens.pedidos("PATCH", u"/site/w1"_s).isEmpty());
    EXPECT_EQ(recargasDasContas, 0);
    EXPECT_EQ(json::qs(servidor.mensagens.sites[0]["nome"]), u"Loja w1"_s);
}

TEST_F(ChatsDoSiteTela, AFailedLogoUploadKeepsThePageAndTheNextSavePatchesAndUploadsAgain) {
    abrirPagina();
    EditorDoChatDoSite* e = abrirEditor(u"chat-site-criar"_s);
    ASSERT_TRUE(e);
    logoEscolhida = png(100);
    no<QPushButton>(e, u"chat-site-logo"_s)->click();
    // The button's text changes once the chosen picture has been taken in. Saving before that
    // could send the chat without its logo, and the upload failure would then never be met.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return no<QPushButton>(e, u"chat-site-logo"_s)->text() == u"Trocar logo"_s; }, 20'000));
    no<QLineEdit>(e, u"chat-site-nome"_s)->setText(u"Loja"_s);
    // The pattern matches paths below `/site/`, not `/site` itself, so the creation succeeds and
    // just the logo upload that follows gets the 500.
    servidor.mensagens.falhar("POST", u"/site/*"_s, {500});
    no<QPushButton>(e, u"chat-site-salvar"_s)->click();
    // Both conditions are needed: `salvando()` alone may also be false before the save has begun,
    // so the recorded creation proves that this is the state after it.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return !e->salvando() && !servidor.mensagens.pedidos("POST", u"/site"_s).isEmpty(); }, 20'000));
    girar(60);
    ASSERT_EQ(editor(), e) << "the page stays open";
    EXPECT_FALSE(no<QLabel>(e, u"chat-site-erro"_s)->text().isEmpty());
    EXPECT_TRUE(no<QPushButton>(e, u"chat-site-salvar"_s)->isEnabled());
    // The id is what turns the next save into a PATCH. If the editor forgot it after the failed
    // upload, pressing save again would create a second chat.
    ASSERT_TRUE(e->id().has_value()) << "the chat was stored";
    const QString id = *e->id();
    no<QPushButton>(e, u"chat-site-salvar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return editor() == nullptr; }, 20'000));
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/site"_s).size(), 1) << "no second chat";
    EXPECT_EQ(corpos("PATCH", u"/site/"_s + id).size(), 1);
    const QList<Json> logos = corpos("POST", u"/site/"_s + id + u"/logo"_s);
    // The failed upload is recorded too, so the count is the refused attempt plus the repeated
    // one. The logo therefore stays pending in the editor until an upload succeeds.
    ASSERT_EQ(logos.size(), 2) << "uploaded again";
    const QImage enviada = QImage::fromData(QByteArray::fromBase64(json::qs(logos[1]["dados"]).toLatin1()));
    // The 100 pixel picture chosen above goes out scaled to 256 by 256, carried as base64 in
    // `dados`.
    EXPECT_EQ(enviada.size(), QSize(256, 256));
    EXPECT_EQ(servidor.mensagens.sites[0]["logo"], true);
}

TEST_F(ChatsDoSiteTela, ABackAfterAStoredChatStillReloadsTheList) {
    abrirPagina();
    EditorDoChatDoSite* e = abrirEditor(u"chat-site-criar"_s);
    ASSERT_TRUE(e);
    logoEscolhida = png(64);
    no<QPushButton>(e, u"chat-site-logo"_s)->click();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return no<QPushButton>(e, u"chat-site-logo"_s)->text() == u"Trocar logo"_s; }, 20'000));
    no<QLineEdit>(e, u"chat-site-nome"_s)->setText(u"Loja"_s);
    // The same half-finished save as in the previous test, left by the back button instead of
    // repeated. What decides the reload is whether the editor stored something, not whether it
    // closed through a successful save.
    servidor.mensagens.falhar("POST", u"/site/*"_s, {500});
    no<QPushButton>(e, u"chat-site-salvar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return e->id().has_value() && !e->salvando(); }, 20'000));
    no<QToolButton>(e, u"chat-site-voltar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return recargasDasContas == 1; }, 20'000))
        << "the chat the page stored shows in the list";
    EXPECT_EQ(pagina->chats().size(), 1);
}

TEST_F(ChatsDoSiteTela, AnAgentChoiceDecidesTheModeSent) {
    // Set before the editor opens, so that its list of agents has an entry. Index 0 of the box
    // stands for no agent and index 1 for this one.
    agentes = {Json{{"id", "a1"}, {"nome", "Bia <b>"}}};
    servidor.mensagens.sites.append(chat(u"w1"_s, Json{{"modo", "desligado"}}));
    tema::aplicar(tema::Modo::escuro, 1.0);
    abrirPagina();
    EditorDoChatDoSite* e = abrirEditor(u"chat-site-editar-w1"_s);
    ASSERT_TRUE(e);
    auto* agente = no<QComboBox>(e, u"chat-site-agente"_s);
    EXPECT_FALSE(no<QWidget>(e, u"chat-site-aviso-anonimo"_s)->isVisible());
    EXPECT_FALSE(no<QLabel>(e, u"chat-site-sem-agentes"_s)->isVisible());
    agente->setCurrentIndex(1);
    // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice made by the user,
    // so the test emits it to stand for that choice.
    Q_EMIT agente->activated(1);
    EXPECT_TRUE(no<QWidget>(e, u"chat-site-aviso-anonimo"_s)->isVisible());
    EXPECT_TRUE(no<QPushButton>(e, u"chat-site-modo-automatico"_s)->isChecked())
        << "a stored off shows IA responde";
    // `corpo()` gives the body a save would send, so the mode can be checked after each choice
    // without a request.
    EXPECT_EQ(e->corpo()["modo"], "automatico");
    EXPECT_EQ(e->corpo()["agente"], "a1");
    if (auto* lista = qobject_cast<QScrollArea*>(no<QWidget>(e, u"chat-site-editor-lista"_s)))
        lista->ensureWidgetVisible(no<QWidget>(e, u"chat-site-aviso-anonimo"_s));
    capturar(largura::painelAberto(&tela), u"editor_chat_site_agente_escuro"_s);
    no<QPushButton>(e, u"chat-site-modo-sugerir"_s)->click();
    EXPECT_EQ(e->corpo()["modo"], "sugerir");
    // Dropping the agent outranks the mode picked just before: "sugerir" was chosen, yet the body
    // returns to "desligado" with an empty agent, as there is nobody to suggest or answer.
    agente->setCurrentIndex(0);
    Q_EMIT agente->activated(0);
    EXPECT_FALSE(no<QWidget>(e, u"chat-site-aviso-anonimo"_s)->isVisible());
    EXPECT_EQ(e->corpo()["modo"], "desligado");
    EXPECT_EQ(e->corpo()["agente"], "");
}

TEST_F(ChatsDoSiteTela, AKeyNeedsAStoredChatAndIsShownOnceInItsDialog) {
    abrirPagina();
    EditorDoChatDoSite* novo = abrirEditor(u"chat-site-criar"_s);
    ASSERT_TRUE(novo);
    // The chat has no id yet, so there is no path to ask a key for. The press must end in a notice
    // rather than a dialog or a request.
    no<QPushButton>(novo, u"chat-site-chave-api"_s)->click();
    girar(60);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Salve o chat antes de gerar uma chave."_s});
    no<QToolButton>(novo, u"chat-site-voltar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return editor() == nullptr; }, 20'000));

    // Added behind the page's back, so the list has to be loaded again before the new card and its
    // edit button exist.
    servidor.mensagens.sites.append(chat(u"w1"_s));
    aguardar(pagina->carregar());
    EditorDoChatDoSite* e = abrirEditor(u"chat-site-editar-w1"_s);
    ASSERT_TRUE(e);
    no<QPushButton>(e, u"chat-site-chave-webhook"_s)->click();
    responderDialogo(u"chat-site-chave-confirmacao"_s, 0);
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/site/w1/credenciais"_s).isEmpty()) << "cancelled";
    no<QPushButton>(e, u"chat-site-chave-webhook"_s)->click();
    responderDialogo(u"chat-site-chave-confirmacao"_s, 1);
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            largura::Painel* p = largura::painelAberto(&tela);
            return p && p->conteudo() && p->conteudo()->objectName() == u"chat-site-chave-exibida"_s;
        },
        20'000));
    const QList<Json> pedidos = corpos("POST", u"/site/w1/credenciais"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0], (Json{{"tipo", "webhook"}}));
    auto* mostrada = largura::painelAberto(&tela)->conteudo()->findChild<QLabel*>(u"selecionavel"_s);
    ASSERT_TRUE(mostrada);
    // Kept before the dialog closes, because the label goes with it; the searches below need the
    // text to look for.
    const QString segredo = mostrada->text();
    EXPECT_TRUE(segredo.startsWith(u"seg_"_s));
    EXPECT_EQ(mostrada->textFormat(), Qt::PlainText);
    tema::aplicar(tema::Modo::escuro, 1.0);
    capturar(largura::painelAberto(&tela), u"chave_do_chat_site_escuro"_s);
    largura::painelAberto(&tela)->conteudo()->findChild<QPushButton*>(u"botao-0"_s)->click();
    girar(60);
    EXPECT_EQ(editor(), e);
    // Looks through every label left in the window, the editor's included, so a copy shown outside
    // the dialog would be caught.
    for (QLabel* l : tela.findChildren<QLabel*>())
        EXPECT_FALSE(l->text().contains(segredo)) << "the key is gone with its dialog";
    // Neither the preferences nor the local log hold it.
    for (const QString& caminho :
         {Store::caminhoDasPreferencias(), QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_s)}) {
        // Each file is searched as raw bytes, so it does not matter under which field or in which
        // log line a key would have been written.
        QFile f(caminho);
        if (f.open(QIODevice::ReadOnly))
            EXPECT_FALSE(f.readAll().contains(segredo.toUtf8())) << caminho.toStdString();
    }
}

TEST_F(ChatsDoSiteTela, DeletingAsksFirstAndClosesWithTheDeletion) {
    servidor.mensagens.sites.append(chat(u"w1"_s));
    abrirPagina();
    EditorDoChatDoSite* e = abrirEditor(u"chat-site-editar-w1"_s);
    ASSERT_TRUE(e);
    no<QToolButton>(e, u"chat-site-apagar"_s)->click();
    responderDialogo(u"chat-site-apagar-confirmacao"_s, 0);
    EXPECT_TRUE(servidor.mensagens.pedidos("DELETE", u"/site/w1"_s).isEmpty());
    EXPECT_EQ(editor(), e);
    no<QToolButton>(e, u"chat-site-apagar"_s)->click();
    responderDialogo(u"chat-site-apagar-confirmacao"_s, 1);
    // The editor closes before the page has finished reloading. Waiting for both keeps the checks
    // on the empty list from reading the old cards.
    ASSERT_TRUE(apoio::girarAte([&] { return editor() == nullptr && recargasDasContas == 1; }, 20'000));
    EXPECT_EQ(servidor.mensagens.pedidos("DELETE", u"/site/w1"_s).size(), 1);
    EXPECT_TRUE(pagina->chats().isEmpty());
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"chat-site-vazio"_s));
}

TEST_F(ChatsDoSiteTela, TheNarrowEditorHasTabsAndTheWideOneAPreviewBeside) {
    // A language is stored so that the preview's own selector, disabled here, can be seen to
    // follow the chat's.
    servidor.mensagens.sites.append(chat(u"w1"_s, Json{{"idioma", "es"}}));
    abrirPagina();
    EditorDoChatDoSite* e = abrirEditor(u"chat-site-editar-w1"_s);
    ASSERT_TRUE(e);
    auto* abas = no<QTabBar>(e, u"chat-site-editor-abas"_s);
    EXPECT_FALSE(abas->isVisible()) << "1100 wide: the preview is beside the form";
    EXPECT_TRUE(e->findChild<QWidget*>(u"chat-site-previa-false"_s)->isVisible());
    auto* idiomaDaPrevia = no<QComboBox>(e, u"chat-site-previa-idioma"_s);
    EXPECT_FALSE(idiomaDaPrevia->isEnabled());
    EXPECT_EQ(idiomaDaPrevia->currentData().toString(), u"es"_s);
    capturar(largura::painelAberto(&tela), u"editor_chat_site_largo_claro"_s);
    // The suffix of the preview's object name tells the phone form from the wide one. The checks
    // expect the old widget to be gone, not hidden, so a pointer to it must not be kept across
    // this press.
    no<QPushButton>(e, u"chat-site-previa-celular"_s)->click();
    EXPECT_TRUE(e->findChild<QWidget*>(u"chat-site-previa-true"_s));
    EXPECT_FALSE(e->findChild<QWidget*>(u"chat-site-previa-false"_s));
    tela.resize(800, 900);
    girar(80);
    EXPECT_TRUE(abas->isVisible());
    EXPECT_TRUE(no<QWidget>(e, u"chat-site-editor-lista"_s)->isVisible());
    // In the narrow layout one tab shows at a time: index 0 is the form, visible just before, and
    // index 1 puts the preview in its place.
    abas->setCurrentIndex(1);
    girar(30);
    EXPECT_FALSE(no<QWidget>(e, u"chat-site-editor-lista"_s)->isVisible());
    // The dark theme only for its capture: nothing after it reads the page.
    if (!qEnvironmentVariableIsEmpty("LUMORA_CAPTURAS")) {
        tema::aplicar(tema::Modo::escuro, 1.0);
        capturar(largura::painelAberto(&tela), u"editor_chat_site_previa_estreita_escuro"_s);
    }
}

TEST_F(ChatsDoSiteTela, OnlyTheLatestLoadIsShown) {
    servidor.mensagens.sites.append(chat(u"w1"_s));
    abrirPagina();
    // Status 0 with a delay makes a slow answer rather than an error. It is given to the next
    // matching request, so the older load takes it and the newer one does not.
    apoio::Falha lenta;
    lenta.status = 0;
    lenta.atrasoMs = 5'000;
    servidor.falharAssim("GET", apoio::MensagensDaConta::prefixo() + u"/site"_s, lenta);
    // Started without being awaited, so that the two loads overlap. The task is kept in a variable
    // and awaited at the end, after the clock has passed its delay.
    auto antiga = pagina->carregar();
    // Waits for the second request, the first being the one from opening the page. Starting the
    // newer load earlier could let it take the delay meant for this one.
    ASSERT_TRUE(
        apoio::girarAte([&] { return servidor.mensagens.pedidos("GET", u"/site"_s).size() == 2; }, 20'000));
    servidor.mensagens.sites.append(chat(u"w2"_s));
    aguardar(pagina->carregar());
    ASSERT_EQ(pagina->chats().size(), 2);
    // Moves 6000 ms on, past the 5000 ms delay, so the old answer has arrived before the count is
    // checked again.
    avancar(6'000);
    aguardar(std::move(antiga));
    EXPECT_EQ(pagina->chats().size(), 2) << "the slower, older answer changes nothing";
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"chat-site-w2"_s));
}

namespace {

// The report's query as the stand-in received it, one request.
QList<QPair<QString, QString>> consultaDe(const apoio::PedidoGravado& p) {
    // Returns decoded pairs in the order they were sent. The comparisons therefore also fix the
    // order of the parameters, with optional ones such as `desde` and `csv` coming after
    // `comparar`.
    return QUrlQuery(p.consulta).queryItems(QUrl::FullyDecoded);
}

} // namespace

TEST_F(ChatsDoSiteTela, TheReportAsksItsPeriodAndShowsOnlyTheLatestAnswer) {
    servidor.mensagens.sites.append(chat(u"w1"_s));
    // Each value covers one case: 12.5 must keep its fraction, `leads` is absent and shows a dash,
    // and `por_hora` has an item with both fields, one with a name and no total that counts as 0,
    // and a bare number that is skipped.
    servidor.mensagens.analyticsDoSite[u"w1"_s] =
        Json{{"atual", {{"conversas", 12.5}, {"satisfacao", 4}}},
             {"anterior", {{"conversas", 9}}},
             {"por_hora", Json::array({Json{{"hora", 14}, {"total", 3}}, Json{{"nome", "<b>x</b>"}}, 7})}};
    abrirPagina();
    no<QPushButton>(pagina, u"chat-site-relatorio-w1"_s)->click();
    // Assigned inside the wait below, so it is valid only after that wait has succeeded.
    RelatorioDoChatSite* r = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            largura::Painel* p = largura::painelAberto(&tela);
            r = p ? qobject_cast<RelatorioDoChatSite*>(p->conteudo()) : nullptr;
            return r && !r->carregando();
        },
        20'000));
    QList<apoio::PedidoGravado> pedidos = servidor.mensagens.pedidos("GET", u"/site/w1/analytics"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(consultaDe(pedidos[0]),
              (QList<QPair<QString, QString>>{{u"dias"_s, u"30"_s}, {u"comparar"_s, u"1"_s}}));
    auto* conversas = no<QWidget>(r, u"relatorio-conversas"_s);
    EXPECT_EQ(no<QLabel>(conversas, u"valor"_s)->text(), u"12.5"_s);
    EXPECT_EQ(no<QLabel>(conversas, u"anterior"_s)->text(), u"Período anterior: 9"_s);
    EXPECT_EQ(no<QLabel>(no<QWidget>(r, u"relatorio-leads"_s), u"valor"_s)->text(), u"—"_s);
    const QList<QWidget*> horas = r->findChildren<QWidget*>(u"relatorio-item-por_hora"_s);
    ASSERT_EQ(horas.size(), 2) << "an item that is not an object is skipped";
    EXPECT_EQ(no<QLabel>(horas[0], u"rotulo"_s)->text(), u"14"_s);
    EXPECT_EQ(no<QLabel>(horas[0], u"contagem"_s)->text(), u"3"_s);
    EXPECT_EQ(no<QLabel>(horas[1], u"rotulo"_s)->text(), u"<b>x</b>"_s);
    EXPECT_EQ(no<QLabel>(horas[1], u"contagem"_s)->text(), u"0"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    capturar(largura::painelAberto(&tela), u"relatorio_chat_site_escuro"_s);

    // Typed dates go out with the next load; a chip clears them.
    QTest::keyClicks(no<QLineEdit>(r, u"relatorio-desde"_s), u" 2025-01-01 "_s);
    no<QPushButton>(r, u"relatorio-aplicar"_s)->click();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servidor.mensagens.pedidos("GET", u"/site/w1/analytics"_s).size() == 2; }, 20'000));
    pedidos = servidor.mensagens.pedidos("GET", u"/site/w1/analytics"_s);
    EXPECT_EQ(consultaDe(pedidos[1]),
              (QList<QPair<QString, QString>>{
                  {u"dias"_s, u"30"_s}, {u"comparar"_s, u"1"_s}, {u"desde"_s, u"2025-01-01"_s}}));
    // The load must be over before the chip is pressed, or a press ignored for being busy would
    // look the same as one ignored because 30 is already chosen.
    ASSERT_TRUE(apoio::girarAte([&] { return !r->carregando(); }, 20'000));
    no<QPushButton>(r, u"relatorio-dias-30"_s)->click();
    girar(60);
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/site/w1/analytics"_s).size(), 2)
        << "the chosen chip sends nothing";

    // 7, then 90 at once, the answer for 7 arriving last: 90's figures stay.
    apoio::Falha lenta;
    lenta.status = 0;
    lenta.atrasoMs = 5'000;
    servidor.falharAssim("GET", apoio::MensagensDaConta::prefixo() + u"/site/w1/analytics"_s, lenta);
    no<QPushButton>(r, u"relatorio-dias-7"_s)->click();
    // The request for 7 has to be recorded before the 90 chip is pressed, so that it is the one
    // that takes the delay.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servidor.mensagens.pedidos("GET", u"/site/w1/analytics"_s).size() == 3; }, 20'000));
    EXPECT_TRUE(no<QLineEdit>(r, u"relatorio-desde"_s)->text().isEmpty());
    // Changed between the two presses so the figure identifies the answer: 90 on screen means that
    // the later request was the one shown.
    servidor.mensagens.analyticsDoSite[u"w1"_s] = Json{{"atual", {{"conversas", 90}}}};
    no<QPushButton>(r, u"relatorio-dias-90"_s)->click();
    // Loading ends with the newest request, although the one for 7 is still waiting. The clock
    // then moves past its delay, so the figure is read after both have answered.
    ASSERT_TRUE(apoio::girarAte([&] { return !r->carregando(); }, 20'000));
    avancar(6'000);
    girar(60);
    EXPECT_EQ(no<QLabel>(no<QWidget>(r, u"relatorio-conversas"_s), u"valor"_s)->text(), u"90"_s);
    pedidos = servidor.mensagens.pedidos("GET", u"/site/w1/analytics"_s);
    ASSERT_EQ(pedidos.size(), 4);
    // The third request has no `desde`: the chip cleared the date from the query as well as from
    // the field.
    EXPECT_EQ(consultaDe(pedidos[2]),
              (QList<QPair<QString, QString>>{{u"dias"_s, u"7"_s}, {u"comparar"_s, u"1"_s}}));

    // Comparison off: the previous lines go at once and the load asks comparar 0.
    no<QAbstractButton>(r, u"relatorio-comparar"_s)->click();
    // Checked before any waiting, so it is the press itself, not the new answer, that removes the
    // previous figures.
    EXPECT_FALSE(r->findChild<QLabel*>(u"anterior"_s));
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servidor.mensagens.pedidos("GET", u"/site/w1/analytics"_s).size() == 5; }, 20'000));
    EXPECT_EQ(consultaDe(servidor.mensagens.pedidos("GET", u"/site/w1/analytics"_s)[4]).value(1),
              (QPair<QString, QString>{u"comparar"_s, u"0"_s}));
}

TEST_F(ChatsDoSiteTela, AnExportWithoutCsvStillOffersAnEmptyFileInAPrivateFolder) {
    const QString id = u"../w1"_s;
    QStringList sugeridos;
    QTemporaryDir destino;
    ASSERT_TRUE(destino.isValid());
    const QString salvo = destino.filePath(u"relatorio.csv"_s);
    // Takes the place of the save dialog: it notes the suggested name and answers with a fixed
    // path. It captures local variables by reference, so it has to be taken out before the test
    // returns.
    servicos_ui::midias().ondeSalvar = [&](QWidget*, QString sugerido) -> std::optional<QString> {
        sugeridos << sugerido;
        return salvo;
    };
    // Listed beforehand and compared afterwards, since the shared temporary folder may already
    // hold such folders from elsewhere.
    const QStringList pastasAntes = QDir(QDir::tempPath()).entryList({u"lumora-relatorio-*"_s}, QDir::Dirs);
    // Each character that could steer a path becomes one underscore: the two dots and the slash of
    // "../w1" give "___w1", and the four characters of "/../" give four underscores. Replacing one
    // for one keeps the name inside the folder it is joined to.
    EXPECT_EQ(chat_do_site::nomeDoCsvDoChat(id), u"lumora-sitechat-___w1.csv"_s);
    EXPECT_EQ(chat_do_site::nomeDoCsvDoChat(u"w/../x?y#z"_s), u"lumora-sitechat-w____x_y_z.csv"_s);
    servidor.mensagens.sites.append(chat(u"w1"_s));
    tela.show();
    // Built straight from a record, without the page or a panel, so the test can await the export
    // itself. It is deleted by hand below, before the save function is reset.
    auto* r = new RelatorioDoChatSite(chat(u"w1"_s), &tela);
    r->show();
    ASSERT_TRUE(apoio::girarAte([&] { return !r->carregando(); }, 20'000));
    aguardar(r->_csv());
    EXPECT_EQ(sugeridos, QStringList{u"lumora-sitechat-w1.csv"_s});
    ASSERT_TRUE(QFileInfo::exists(salvo)) << "offered and saved";
    EXPECT_EQ(QFileInfo(salvo).size(), 0) << "no csv in the answer: an empty file";
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({u"lumora-relatorio-*"_s}, QDir::Dirs), pastasAntes)
        << "the export's private folder goes with it";
    const QList<apoio::PedidoGravado> pedidos = servidor.mensagens.pedidos("GET", u"/site/w1/analytics"_s);
    // One request from the report's first load and one from the export, which repeats the period
    // and adds `csv`.
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(
        consultaDe(pedidos[1]),
        (QList<QPair<QString, QString>>{{u"dias"_s, u"30"_s}, {u"comparar"_s, u"1"_s}, {u"csv"_s, u"1"_s}}));
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({u"lumora-sitechat-*"_s}).isEmpty())
        << "nothing is written straight into the shared temporary folder";
    delete r;
    servicos_ui::midias().ondeSalvar = {};
}

TEST_F(ChatsDoSiteTela, ASharedChatIsChangedOnlyByWhoAdministersItsInboxAndNotifiesWhoAnswers) {
    // An empty role means an inbox that is listed without one, and it refuses both actions. A null
    // role means that the inbox is not listed at all, and nothing is refused. The two must stay
    // distinct: the first is a known account without rights, the second leaves the page with no
    // role to apply.
    const struct {
        const char* papel; // the role on "site:<id>"; none: the inbox is not listed
        bool edita, avisa;
    } casos[] = {
        {"dono", true, true},  {"administrar", true, true}, {"responder", false, true},
        {"ver", false, false}, {"", false, false},          {nullptr, true, true},
    };
    for (int i = 0; i < int(std::size(casos)); ++i) {
        const QString id = u"w"_s + QString::number(i);
        servidor.mensagens.sites.append(chat(id));
        if (casos[i].papel) {
            Json mapa{{"id", json::js(u"site:"_s + id)}, {"canal", "site"}};
            // Tests the first character, so the empty role leaves the key out of the record
            // instead of sending an empty string.
            if (*casos[i].papel) mapa["papel"] = casos[i].papel;
            contasDaCaixa << ContaMensageiro::deMapa(mapa);
        }
    }
    abrirPagina();
    for (int i = 0; i < int(std::size(casos)); ++i) {
        const QString id = u"w"_s + QString::number(i);
        // A `std::string` cannot be built from a null pointer, so the unlisted case gets a text of
        // its own for the failure messages.
        const std::string caso = casos[i].papel ? casos[i].papel : "(not listed)";
        auto* editar = no<QPushButton>(pagina, u"chat-site-editar-"_s + id);
        auto* avisos = no<QPushButton>(pagina, u"chat-site-notificacoes-"_s + id);
        ASSERT_TRUE(editar && avisos);
        EXPECT_EQ(editar->isEnabled(), casos[i].edita) << caso;
        EXPECT_EQ(editar->toolTip().isEmpty(), casos[i].edita) << caso << ": a refusal says why";
        EXPECT_EQ(avisos->isEnabled(), casos[i].avisa) << caso;
        EXPECT_EQ(avisos->toolTip().isEmpty(), casos[i].avisa) << caso;
        EXPECT_TRUE(no<QPushButton>(pagina, u"chat-site-relatorio-"_s + id)->isEnabled())
            << caso << ": everyone who sees the chat reads its report";
        // A press on what the role refuses opens nothing.
        QTest::mouseClick(editar, Qt::LeftButton);
        girar(30);
        EXPECT_EQ(editor() != nullptr, casos[i].edita) << caso;
        // Closes what the press opened, so the next round starts with no panel and its check on
        // `editor()` speaks for its own card.
        while (largura::Painel* p = largura::painelAberto(&tela)) {
            p->fechar();
            girar(30);
        }
    }
    // The cards take the theme's colours when drawn: drawn again in each theme.
    for (const auto& [modo, nome] :
         {std::pair{tema::Modo::escuro, u"escuro"_s}, std::pair{tema::Modo::claro, u"claro"_s}}) {
        tema::aplicar(modo, 1.0);
        aguardar(pagina->carregar());
        capturar(pagina, u"chats_do_site_compartilhados_"_s + nome);
    }
}
