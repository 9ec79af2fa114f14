// The inbox page over the real inbox state, its encrypted store and the account stand-in:
// the rows it paints and what they say, the filters and their empty states, the search's
// pause, the list beside the conversation or alone, the origin kept per account, the start of
// a new conversation, the row's menu, and how it looks.

#include "ui/mensagens/mensagens_page.h"

#include "core/app_state/servicos.h"
#include "mensagens/mensagens_apoio.h"

#include "core/base/janela_secundaria.h"
#include "core/desktop/janelas_flutuantes.h"
#include "data/store.h"
#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/janela/janelas_mensagens.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/mensagens/conversa_mensagens_view.h"
#include "ui/mensagens/linha_da_caixa.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Request path for starting a conversation from the account whatsapp:1. The new-conversation case
// counts the POSTs recorded under it.
const QString kConversas = u"/conta/whatsapp:1/conversas"_s;

// Fixture for the page cases: the real inbox state, store and attendant come from MensagensBase,
// and this class adds a navigator window and a private set of floating windows. A case first loads
// accounts with carregarCom, writes conversations to the store, and then opens a page over them.
class PaginaDeMensagens : public MensagensBase {
protected:
    // The case's own child windows.
    std::unique_ptr<JanelasFlutuantes> dono = std::make_unique<JanelasFlutuantes>();
    // Bound from dono, so it has to stay declared after it: members are initialised in declaration
    // order. It must not be used once TearDown has reset dono.
    JanelasFlutuantes& janelas = *dono;

    // Notices left on screen by an earlier case are hidden first, since several cases read
    // avisosVisiveis. The width of 1100 is above the 860 at which a conversation opens beside the
    // list, so cases that look for the open conversation inside the page depend on it unless they
    // resize the window.
    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
        nav = std::make_unique<Navegador>(nullptr, false);
        nav->resize(1100, 760);
        nav->show();
    }
    // The navigator goes first, and the event loop then runs for a while so that work still
    // pending from its pages can end while the inbox state and the store exist. The base is torn
    // down last for the same reason.
    void TearDown() override {
        nav.reset();
        girar(50);
        AvisoNoTopo::esconderAvisos();
        // Takes back the mark set by the row menu case; left in place, it would remove the
        // "janela" entry from the menus of later cases.
        janela_secundaria::desmarcarParaTeste();
        // Its children stop and its timers go here, before the base's own cleanup.
        dono.reset();
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // Builds a conversation without storing it. The defaults, one minute old and in the state
    // "pessoa", put it under the filter a page starts with. f runs last, so it can replace any
    // default, as the long-list case does with ultimo_em.
    static ConversaMsg novaConversa(const QString& conta_, const QString& id,
                                    const std::function<void(ConversaMsg&)>& f = {}) {
        ConversaMsg c = ConversaMsg::nova(conta_, id);
        c.nome_perfil = u"Cliente "_s + id;
        c.ultimo_em = agoraS() - 60;
        c.previa = u"Oi"_s;
        c.estado = u"pessoa"_s;
        if (f) f(c);
        return c;
    }
    // Writes straight to the store and waits for the write. The helper tells the page nothing, so
    // a case that adds conversations after opening a page has to call recarregar, announce a
    // change with avisarMudanca, or open another page.
    void conversa(const QString& conta_, const QString& id, const std::function<void(ConversaMsg&)>& f = {}) {
        aguardar(banco()->gravarConversaParaTeste(novaConversa(conta_, id, f)));
    }
    // Makes a page over the fixture's services, sets it as the navigator's start page and waits up
    // to 20 seconds for its first load. The wait uses EXPECT because ASSERT needs a function
    // returning void. Cases may call it repeatedly; pagina, and with it nomes, linha and assentar,
    // then follows the newest page, so references to earlier ones should be dropped.
    MensagensPage& abrirPagina(MensagensPage::Parametros p = {}) {
        ServicosDaPaginaDeMensagens s{&estado(), &atendente(), &servicos::store(), {}};
        s.janelasFlutuantes = [this]() -> JanelasFlutuantes& { return janelas; };
        pagina = new MensagensPage(std::move(p), s);
        nav->definirInicio(pagina);
        EXPECT_TRUE(apoio::girarAte([this] { return pagina->carregada(); }, 20'000));
        girar(30);
        return *pagina;
    }
    // Waits for every reload started so far.
    void assentar() {
        // A failing ASSERT leaves only this helper, not the case that called it. The extra turn of
        // the loop lets what follows the last reload reach the widgets.
        ASSERT_TRUE(apoio::girarAte([this] { return !pagina->recarregando(); }, 20'000));
        girar(30);
    }
    // Returns conversation ids, not display names, in the order of the model's rows. Comparing the
    // result therefore checks both which rows pass the filter and how they are sorted.
    QStringList nomes() const {
        QStringList r;
        for (const LinhaExibida& l : pagina->modelo().linhas())
            r << l.conversaId;
        return r;
    }
    // Null when the current filter hides the conversation or it does not exist. The pointer leads
    // into the model's rows, so look it up again after a filter change or a reload instead of
    // keeping it.
    const LinhaExibida* linha(const QString& id) const {
        for (const LinhaExibida& l : pagina->modelo().linhas())
            if (l.conversaId == id) return &l;
        return nullptr;
    }
    // Does nothing unless LUMORA_CAPTURAS names a folder, so ordinary runs write no images. With
    // it set, "mensagens_linhas" gives mensagens_linhas_claro.png and mensagens_linhas_escuro.png.
    // It checks nothing and ends in the light theme, so a case can go on afterwards.
    void capturar(const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            girar(30);
            nav->grab().save(QDir(pasta).filePath(nome + (escuro ? u"_escuro.png"_s : u"_claro.png"_s)));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }

    // Receives each page through definirInicio. The fixture itself never deletes pagina, which is
    // only a plain pointer to the latest page.
    std::unique_ptr<Navegador> nav;
    MensagensPage* pagina = nullptr;
};

} // namespace

// Four conversations, one per rule: 5501 has unread messages for a person, 5502 is handled by the
// AI, 5503 has both a scheduled deletion and a draft, and 5504 has only the draft. The starting
// filter must keep 5501, 5503 and 5504 and leave out 5502.
TEST_F(PaginaDeMensagens, RowsShowWhatNeedsAPersonFirstAndTheirTextsPlain) {
    carregarCom(Json::array({contaWhats()}));
    conversa(u"whatsapp:1"_s, u"5501"_s, [](ConversaMsg& c) {
        // Markup in a customer's name must reach the row unchanged. Read as rich text, the tags
        // would vanish and the name would turn bold.
        c.nome_perfil = u"<b>Bia</b> & Cia"_s;
        c.nao_lidas = 2;
        // Three labels are shortened to the first plus the number left over, giving "vip +2"; the
        // full list goes into etiquetasDica.
        c.etiquetas = {u"vip"_s, u"atacado"_s, u"sul"_s};
    });
    conversa(u"whatsapp:1"_s, u"5502"_s, [](ConversaMsg& c) {
        // Has more unread messages than 5501, yet must count neither in the "Não lidas" chip nor
        // in its own row's badge, because its state is "ia".
        c.estado = u"ia"_s;
        c.nao_lidas = 3;
        c.previa_autor = u"ia"_s;
    });
    conversa(u"whatsapp:1"_s, u"5503"_s, [](ConversaMsg& c) {
        // Eight seconds ahead, so the deletion is still pending when the page reads it. The draft
        // is the same as in 5504, which makes the pair show that precedence, not content, decides
        // the preview.
        c.exclusao_site_ate = agoraS() + 8;
        c.rascunho = u"quase pronto"_s;
    });
    conversa(u"whatsapp:1"_s, u"5504"_s, [](ConversaMsg& c) { c.rascunho = u"quase pronto"_s; });
    MensagensPage& p = abrirPagina();
    EXPECT_EQ(p.filtro(), FiltroDeMensagens::precisaDeVoce);
    EXPECT_EQ(nomes(), (QStringList{u"5501"_s, u"5503"_s, u"5504"_s}));
    const LinhaExibida* bia = linha(u"5501"_s);
    ASSERT_TRUE(bia);
    EXPECT_EQ(bia->nome, u"<b>Bia</b> & Cia"_s) << "held as the customer wrote it, painted as text";
    EXPECT_EQ(bia->etiqueta, u"vip +2"_s);
    EXPECT_EQ(bia->etiquetasDica, u"vip, atacado, sul"_s);
    EXPECT_EQ(bia->naoLidas, 2);
    EXPECT_EQ(linha_da_caixa::pesoDoNome(bia->naoLidas), 700);
    EXPECT_EQ(bia->chave, u"mensagens-conversa-whatsapp:1-5501"_s);
    EXPECT_EQ(linha(u"5503"_s)->previa, u"Exclusão agendada."_s) << "a scheduled deletion wins over a draft";
    EXPECT_EQ(linha(u"5504"_s)->previa, u"Rascunho: quase pronto"_s);
    auto* chip = p.findChild<QPushButton*>(u"pilula-precisa-de-voce"_s);
    ASSERT_TRUE(chip);
    // The chip's number matches the three rows listed. "Não lidas" counts conversations, not
    // messages: 5501 holds two unread messages and adds one.
    EXPECT_EQ(chip->text(), u"Precisa de você · 3"_s);
    EXPECT_TRUE(chip->isChecked());
    EXPECT_EQ(p.findChild<QPushButton*>(u"pilula-nao-lidas"_s)->text(), u"Não lidas · 1"_s)
        << "the AI's unread conversation is not counted";

    // The AI-handled conversation shows under "Todas" without a badge and a lighter name.
    p.findChild<QPushButton*>(u"pilula-todas"_s)->click();
    girar(30);
    const LinhaExibida* ia = linha(u"5502"_s);
    ASSERT_TRUE(ia);
    // The store holds 3 unread messages for 5502, but the row exposes 0. The name's weight is
    // taken from that row value, hence 600 here against 700 for 5501.
    EXPECT_EQ(ia->naoLidas, 0);
    EXPECT_EQ(linha_da_caixa::pesoDoNome(ia->naoLidas), 600);
    EXPECT_EQ(ia->marcador, LinhaExibida::Marcador::ia);
    capturar(u"mensagens_linhas"_s);
}

// Starts with an empty store, where each filter has its own text, and then adds conversations that
// the chosen filter hides, so the text has to explain a list that is empty although conversations
// exist.
TEST_F(PaginaDeMensagens, EmptyStatesSayWhyTheListIsEmpty) {
    carregarCom(Json::array({contaWhats()}));
    MensagensPage& p = abrirPagina();
    capturar(u"mensagens_vazia"_s);
    EXPECT_EQ(p.textosDoVazio(),
              (QStringList{u"Nada precisa de você agora"_s, u"A IA está cuidando de 0 conversas"_s}));
    p.escolher(u"pilula-todas"_s);
    EXPECT_EQ(p.textosDoVazio().value(0), u"Sua equipe e seus clientes no mesmo lugar"_s);
    // Two ordinary AI conversations and one marked as spam: the text below must say 2, so spam is
    // left out of the count.
    conversa(u"whatsapp:1"_s, u"5502"_s, [](ConversaMsg& c) { c.estado = u"ia"_s; });
    conversa(u"whatsapp:1"_s, u"5503"_s, [](ConversaMsg& c) { c.estado = u"ia"_s; });
    conversa(u"whatsapp:1"_s, u"5504"_s, [](ConversaMsg& c) {
        c.estado = u"ia"_s;
        c.spam = true;
    });
    // The conversations were written behind the page's back, so the page is made to read the store
    // again before its texts are checked.
    aguardar(p.recarregar());
    p.escolher(u"pilula-precisa-de-voce"_s);
    // The count is over every conversation, also those another filter would hide.
    p.escolher(u"origem:whatsapp:9"_s);
    // No loaded account is called whatsapp:9, so the origin filter matches no row, yet the count
    // stays at 2.
    EXPECT_EQ(p.textosDoVazio(),
              (QStringList{u"Nada precisa de você agora"_s, u"A IA está cuidando de 2 conversas"_s}));
    // An origin without a loaded account still shows in the filter button, under a generic label,
    // so the person can see why the list is empty.
    EXPECT_EQ(p.findChild<QToolButton*>(u"mensagens-filtro"_s)->text(), u"Mais · Origem indisponível"_s);
    p.escolher(u"origem:"_s);
    p.escolher(u"pilula-arquivadas-site"_s);
    EXPECT_EQ(p.textosDoVazio(), QStringList{u"Nada encontrado."_s});
}

// Only 5502 has a stored message containing the word searched for, while both conversations carry
// the same preview "Oi". A match can therefore come only from the message text.
TEST_F(PaginaDeMensagens, TypingSearchesOncePerPauseAndShowsTheMessageFound) {
    carregarCom(Json::array({contaWhats()}));
    conversa(u"whatsapp:1"_s, u"5501"_s);
    conversa(u"whatsapp:1"_s, u"5502"_s);
    aguardar(banco()->gravarMensagem(
        MensagemMsg::deEvento(doCliente(u"5502"_s, u"m1"_s, agoraS() - 30, u"quero o boleto de janeiro"_s)),
        u"ana"_s));
    MensagensPage& p = abrirPagina();
    assentar();
    // Taken after assentar, so that reloads belonging to the page's opening are not counted
    // against the typing.
    const qint64 antes = p.recargasIniciadas();
    auto* busca = p.findChild<QLineEdit*>(u"mensagens-busca"_s);
    ASSERT_TRUE(busca);
    for (const QChar letra : u"boleto"_s) {
        // Each letter is a separate text change followed by 100 of simulated time. The case holds
        // only while kEsperaDaBuscaMs is longer than that gap; otherwise a reload would start in
        // the middle of the word.
        busca->setText(busca->text() + letra);
        avancar(100, 50);
    }
    EXPECT_EQ(p.recargasIniciadas(), antes) << "no reload while the person types";
    // Lets the pause after the last letter run out. Six changes of text must then have led to
    // exactly one reload.
    avancar(MensagensPage::kEsperaDaBuscaMs, 50);
    EXPECT_EQ(p.recargasIniciadas(), antes + 1);
    assentar();
    EXPECT_EQ(nomes(), QStringList{u"5502"_s});
    // During a search the row shows the message that matched in place of the conversation's usual
    // preview, which was "Oi".
    EXPECT_EQ(linha(u"5502"_s)->previa, u"quero o boleto de janeiro"_s);
    // Set in one go with no time passed since, so the advance below adds 50 to the pause; after
    // the last letter above, 100 had already gone by.
    busca->setText(u"zzz-nada"_s);
    avancar(MensagensPage::kEsperaDaBuscaMs + 50, 50);
    assentar();
    EXPECT_EQ(p.textosDoVazio(), QStringList{u"Nada encontrado."_s});
    capturar(u"mensagens_busca_sem_resultado"_s);
}

// Checks both sides of the limit: at 860 the conversation opens within the page, at 859 it is
// pushed onto the navigator.
TEST_F(PaginaDeMensagens, ARowOpensBesideTheListFromEightHundredSixtyAndAsAPageBelow) {
    carregarCom(Json::array({contaWhats()}));
    conversa(u"whatsapp:1"_s, u"5501"_s);
    struct Caso {
        int largura;
        bool lado;
    };
    for (const Caso c : {Caso{860, true}, Caso{859, false}}) {
        SCOPED_TRACE(c.largura);
        // Resized before the page is made, so the page opens at the width under test.
        nav->resize(c.largura, 700);
        MensagensPage& p = abrirPagina();
        EXPECT_EQ(p.ladoALado(), c.lado);
        auto* lista = p.findChild<QListView*>(u"mensagens-lista"_s);
        ASSERT_TRUE(lista);
        ASSERT_EQ(lista->model()->rowCount(), 1);
        // Item views take mouse input on their viewport, and visualRect is given in viewport
        // coordinates, so the click has to go there to land on the row.
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                          lista->visualRect(lista->model()->index(0, 0)).center());
        girar(50);
        const QString chave = u"mensagens-aberta-whatsapp:1-5501"_s;
        // Searched from the navigator, not from the page, because in the narrow case the
        // conversation is not a descendant of the list page.
        auto* vista = nav->findChild<ConversaMensagensView*>(chave);
        ASSERT_TRUE(vista);
        if (c.lado) {
            EXPECT_EQ(p.aberta(), (std::pair{u"whatsapp:1"_s, u"5501"_s}));
            EXPECT_TRUE(p.isAncestorOf(vista));
            EXPECT_TRUE(p.modelo().linhas().first().destacada);
        } else {
            // Pushed as its own page, the conversation hides the list, so the row is not
            // highlighted; only the side-by-side layout marks it.
            EXPECT_EQ(nav->paginaAtual(), vista) << "pushed as a page of its own";
            EXPECT_FALSE(p.modelo().linhas().first().destacada);
            nav->voltar();
            girar(30);
        }
        ASSERT_TRUE(apoio::girarAte([&] { return vista->carregou(); }, 20'000));
    }
}

// The open conversation belongs to whatsapp:2, and that account then disappears from the server's
// answer. The page must close the conversation and put the prompt back in the panel.
TEST_F(PaginaDeMensagens, AReloadThatLosesTheOpenConversationAsksToChooseOne) {
    carregarCom(Json::array({contaWhats(), contaWhats(u"whatsapp:2"_s)}));
    conversa(u"whatsapp:2"_s, u"5501"_s);
    MensagensPage& p = abrirPagina();
    p.abrir(u"whatsapp:2"_s, u"5501"_s);
    girar(30);
    ASSERT_TRUE(p.aberta());
    auto* painel = p.findChild<QStackedWidget*>(u"mensagens-painel"_s);
    ASSERT_TRUE(painel);
    EXPECT_EQ(painel->currentWidget()->objectName(), u"mensagens-aberta-whatsapp:2-5501"_s);
    // The order matters: the server's answer changes, the inbox state takes it in, and only then
    // does the page reload. Reloading the page first would still work from the old accounts.
    servidor.mensagens.contas = Json::array({contaWhats()});
    aguardar(estado().carregar());
    aguardar(p.recarregar());
    girar(30);
    EXPECT_FALSE(p.aberta());
    auto* escolha = painel->currentWidget()->findChild<QLabel*>(u"mensagens-escolha-uma"_s);
    ASSERT_TRUE(escolha);
    EXPECT_EQ(escolha->text(), u"Escolha uma conversa"_s);
}

// The origin chosen by "ana" is stored under her name. Switching to "bia", who has none stored,
// must empty it, and switching back must restore whatsapp:2.
TEST_F(PaginaDeMensagens, TheOriginIsKeptPerSignedInAccount) {
    carregarCom(Json::array({contaWhats(), contaWhats(u"whatsapp:2"_s)}));
    MensagensPage& p = abrirPagina();
    EXPECT_TRUE(p.entradasDoCabecalho().contains(std::pair{u"*"_s, u"Todas as contas"_s}));
    p.escolherNoCabecalho(u"whatsapp:2"_s);
    girar(30);
    EXPECT_EQ(p.origem(), u"whatsapp:2"_s);
    EXPECT_EQ(servicos::store().origemDasMensagens(u"ana"_s), u"whatsapp:2"_s);
    conta.trocar(u"bia"_s);
    // The page follows a change of account on its own time, so the result is polled instead of
    // read at once.
    ASSERT_TRUE(apoio::girarAte([&] { return p.origem().isEmpty(); }, 20'000));
    conta.trocar(u"ana"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return p.origem() == u"whatsapp:2"; }, 20'000));
    // "*" is the menu's value for all accounts, not an account id; the page represents that choice
    // as an empty origin.
    p.escolherNoCabecalho(u"*"_s);
    EXPECT_EQ(p.origem(), QString());
}

// Runs the whole path, from the question through the POST and the stored conversation to the
// opened view, then two inputs that must not open anything new.
TEST_F(PaginaDeMensagens, ANewConversationPostsTheNumberAsTypedAndOpensIt) {
    carregarCom(Json::array({contaWhats()}));
    MensagensPage& p = abrirPagina();
    QList<ContaMensageiro> oferecidas;
    QString numero = u" +55 11 98765-4321 "_s;
    // Replaces the dialog that asks for account and number. numero is captured by reference, so
    // assigning it later in the case changes what the next novaConversa receives.
    p.perguntarNovaConversa = [&](QWidget*, QList<ContaMensageiro> contas)
        -> QCoro::Task<std::optional<std::pair<ContaMensageiro, QString>>> {
        oferecidas = contas;
        co_return std::pair{contas.first(), numero};
    };
    aguardar(p.novaConversa());
    ASSERT_EQ(oferecidas.size(), 1);
    const QList<apoio::PedidoGravado> pedidos = servidor.mensagens.pedidos("POST", kConversas);
    ASSERT_EQ(pedidos.size(), 1);
    // The request carries the number with its spaces, plus sign and hyphen untouched. The
    // conversation is then found under the digits alone: " +55 11 98765-4321 " becomes
    // 5511987654321.
    EXPECT_EQ(json::ler(pedidos.first().corpo), (Json{{"numero", " +55 11 98765-4321 "}}));
    const std::optional<ConversaMsg> nova = aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511987654321"_s));
    ASSERT_TRUE(nova);
    EXPECT_GT(nova->ultimo_em, 0) << "listed before any message exists";
    EXPECT_EQ(p.aberta(), (std::pair{u"whatsapp:1"_s, u"5511987654321"_s}));

    // Only spaces: nothing is sent. A refusal is told.
    numero = u"   "_s;
    // The count stays at 1 because blank input is dropped before any request. "abc" is not judged
    // locally: it does go out, raising the count to 2, and the refusal comes back as a notice.
    aguardar(p.novaConversa());
    EXPECT_EQ(servidor.mensagens.pedidos("POST", kConversas).size(), 1);
    numero = u"abc"_s;
    aguardar(p.novaConversa());
    EXPECT_EQ(servidor.mensagens.pedidos("POST", kConversas).size(), 2);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Informe um número com DDI."_s))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    capturar(u"mensagens_erro"_s);
}

// Two reasons for having no usable account, each with its own message: channels that cannot write
// first, even for an owner, and a WhatsApp account with the view-only role "ver".
TEST_F(PaginaDeMensagens, WithoutAnAccountThatStartsConversationsThePersonIsToldWhy) {
    struct Caso {
        Json contas;
        QString aviso;
    };
    const Caso casos[] = {
        {Json::array({Json{{"id", "instagram:1"}, {"canal", "instagram"}, {"papel", "dono"}},
                      Json{{"id", "site:w0123456789abcdef"}, {"canal", "site"}, {"papel", "responder"}}}),
         u"No Messenger e no Instagram só dá para responder quem escreveu primeiro."_s},
        {Json::array({contaWhats(u"whatsapp:1"_s, u"ver"_s)}),
         u"Você só pode ver estas caixas; ninguém liberou responder."_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.aviso.toStdString());
        servidor.mensagens.contas = c.contas;
        // Only the first round starts the inbox with carregarCom. Later ones find it running and
        // just load again, which is why the server's accounts are set before this choice.
        if (!estado().ligado())
            carregarCom(c.contas);
        else
            aguardar(estado().carregar());
        MensagensPage& p = abrirPagina();
        bool perguntou = false;
        p.perguntarNovaConversa =
            [&](QWidget*,
                QList<ContaMensageiro>) -> QCoro::Task<std::optional<std::pair<ContaMensageiro, QString>>> {
            perguntou = true;
            co_return std::nullopt;
        };
        // Clears the previous round's notice, so that the check below can only be met by one from
        // this round.
        AvisoNoTopo::esconderAvisos();
        aguardar(p.novaConversa());
        // The explanation must replace the question, not follow it: the dialog is never reached.
        EXPECT_FALSE(perguntou);
        EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(c.aviso))
            << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    }
}

// Compares the entries' values in order. "nao-lida" appears because the conversation has nothing
// unread, and "telefone" is missing because 5501 is too short to be a phone number.
TEST_F(PaginaDeMensagens, TheRowMenuOpensAWindowExceptInsideOne) {
    carregarCom(Json::array({contaWhats()}));
    conversa(u"whatsapp:1"_s, u"5501"_s);
    MensagensPage& p = abrirPagina();
    ASSERT_EQ(p.modelo().rowCount(), 1);
    QStringList valores;
    for (const auto& [valor, _] : p.entradasDaLinha(0))
        valores << valor;
    EXPECT_EQ(valores, (QStringList{u"abrir"_s, u"janela"_s, u"nao-lida"_s, u"atribuir"_s, u"etiquetas"_s}));
    // A path that does not exist makes the start fail without launching anything, which is the
    // result abrirEmJanela has to report and explain.
    janelas.definirProgramaParaTeste(u"/nao/existe"_s);
    // Through the page, a window that cannot start is explained.
    EXPECT_EQ(aguardar(p.abrirEmJanela(u"whatsapp:1"_s, u"5501"_s)), ResultadoJanelaFlutuante::falhou);
    EXPECT_FALSE(AvisoNoTopo::avisosVisiveis().isEmpty());
    // From here on the process counts as a messages window. The menu is asked for again because
    // its entries are worked out on each call; TearDown removes the mark.
    janela_secundaria::marcarJanelaSecundaria();
    valores.clear();
    for (const auto& [valor, _] : p.entradasDaLinha(0))
        valores << valor;
    EXPECT_EQ(valores, (QStringList{u"abrir"_s, u"nao-lida"_s, u"atribuir"_s, u"etiquetas"_s}))
        << "no new window from inside a messages window";
}

// Both accounts have something to tell, but the strip shows one text. An account not receiving
// comes before an import in progress, so whatsapp:2 is announced first and the 40% of whatsapp:1
// only once that is settled.
TEST_F(PaginaDeMensagens, TheStripTellsOfAnOwnedAccountNotReceivingAndOfHistoryProgress) {
    servidor.mensagens.janelas.insert(u"whatsapp:1"_s, Json{{"historico_progresso", 40}});
    servidor.mensagens.janelas.insert(u"whatsapp:2"_s, Json{{"recebendo", false}});
    carregarCom(Json::array({contaWhats(), contaWhats(u"whatsapp:2"_s)}));
    MensagensPage& p = abrirPagina();
    // The channels' state comes with the load's second stage: the page follows its change.
    EXPECT_TRUE(apoio::girarAte(
        [&] { return p.textoDaFaixa().startsWith(u"Conectado, mas a Meta ainda não está mandando"_s); },
        20'000))
        << p.textoDaFaixa().toStdString();
    // Inserting under the same key replaces the earlier answer. At 100 the import of whatsapp:2
    // counts as finished, leaving whatsapp:1 as the one account with progress to show.
    servidor.mensagens.janelas.insert(u"whatsapp:2"_s,
                                      Json{{"recebendo", true}, {"historico_progresso", 100}});
    aguardar(estado().carregar());
    EXPECT_TRUE(apoio::girarAte([&] { return p.textoDaFaixa() == u"Importando o histórico do celular… 40%"; },
                                20'000))
        << p.textoDaFaixa().toStdString();
}

// Guards the cost of a long inbox: the model holds all 3000 rows, while the number of widgets must
// not grow with them.
TEST_F(PaginaDeMensagens, AThousandsLongListPaintsOnlyWhatIsInView) {
    carregarCom(Json::array({contaWhats()}));
    QList<ConversaMsg> muitas;
    for (int i = 0; i < 3000; ++i)
        muitas << novaConversa(u"whatsapp:1"_s, u"55"_s + QString::number(100000 + i), [i](ConversaMsg& c) {
            // Each conversation is a second older than the one before, so sorting newest first
            // puts i = 0, with the id 55100000, at the top. i % 4 mixes rows with and without
            // unread messages.
            c.ultimo_em = agoraS() - 60 - i;
            c.nao_lidas = i % 4;
        });
    // Stored in one call, unlike the helper conversa, which waits for a separate write each time.
    aguardar(banco()->gravarConversasParaTeste(muitas));
    MensagensPage& p = abrirPagina();
    EXPECT_EQ(p.modelo().rowCount(), 3000);
    auto* lista = p.findChild<QListView*>(u"mensagens-lista"_s);
    ASSERT_TRUE(lista);
    // One view and its delegate: no widget per row.
    EXPECT_LT(lista->findChildren<QWidget*>().size(), 20);
    EXPECT_EQ(p.modelo().linhas().first().conversaId, u"55100000"_s) << "newest first";
    capturar(u"mensagens_muitas"_s);
}

// The page is opened as a notice would open it, with the action "assumir" for 5501. That action
// must run once and must not carry over to the next conversation opened or to a later return.
TEST_F(PaginaDeMensagens, ANoticesTakeOverIsForItsOwnConversationOnly) {
    carregarCom(Json::array({contaWhats()}));
    conversa(u"whatsapp:1"_s, u"5501"_s);
    conversa(u"whatsapp:1"_s, u"5502"_s);
    // Lists one id per take-over request the server recorded, so repetition shows: two requests
    // for 5501 would give 5501 twice, and one for the wrong conversation would add 5502.
    const auto assumidas = [this] {
        QStringList r;
        for (const QString id : {u"5501"_s, u"5502"_s})
            for (qsizetype i = 0;
                 i < servidor.mensagens
                         .pedidos("POST", u"/atendente/conta/whatsapp:1/conversa/"_s + id + u"/assumir"_s)
                         .size();
                 ++i)
                r << id;
        return r;
    };
    MensagensPage& p = abrirPagina({u"whatsapp:1"_s, u"5501"_s, u"assumir"_s});
    ASSERT_TRUE(apoio::girarAte([&] { return assumidas().size() == 1; }, 20'000));
    EXPECT_EQ(assumidas(), QStringList{u"5501"_s});
    p.abrir(u"whatsapp:1"_s, u"5502"_s);
    auto* outra = nav->findChild<ConversaMensagensView*>(u"mensagens-aberta-whatsapp:1-5502"_s);
    ASSERT_TRUE(outra);
    // Waits until 5502 has loaded, so that a take-over wrongly tied to loading has had its chance
    // to be sent before the final check.
    ASSERT_TRUE(apoio::girarAte([&] { return outra->carregou(); }, 20'000));
    // Back to the first: opened again, it is not taken over a second time either.
    p.abrir(u"whatsapp:1"_s, u"5501"_s);
    // Absence cannot be polled for, so the loop simply runs for a while to give a stray second
    // request time to arrive.
    girar(300);
    EXPECT_EQ(assumidas(), QStringList{u"5501"_s});
}

// "modelos" needs at least one WhatsApp account with more than the "ver" role. In the last case
// whatsapp:2 may only view, but whatsapp:1 is enough. That case also shows that the origin
// entries, "*" and one per account, come with a second account.
TEST_F(PaginaDeMensagens, TheHeaderMenuOffersTemplatesForAWhatsappAccountThatMayReply) {
    struct Caso {
        Json contas;
        QStringList valores;
    };
    const Caso casos[] = {
        {Json::array({contaWhats()}), {u"atendimento-pro:whatsapp:1"_s, u"contas"_s, u"modelos"_s}},
        {Json::array({contaWhats(u"whatsapp:1"_s, u"ver"_s)}), {u"atendimento-pro:whatsapp:1"_s, u"contas"_s}},
        {Json::array({Json{{"id", "instagram:1"}, {"canal", "instagram"}, {"papel", "dono"}}}),
         {u"atendimento-pro:instagram:1"_s, u"contas"_s}},
        {Json::array({contaWhats(), contaWhats(u"whatsapp:2"_s, u"ver"_s)}),
         {u"atendimento-pro:whatsapp:1"_s, u"atendimento-pro:whatsapp:2"_s, u"contas"_s, u"modelos"_s, u"*"_s,
          u"whatsapp:1"_s, u"whatsapp:2"_s}},
    };
    // carregarCom starts the inbox once; the following rounds only load the accounts the server
    // now returns.
    bool primeira = true;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.contas.dump());
        servidor.mensagens.contas = c.contas;
        if (primeira)
            carregarCom(c.contas);
        else
            aguardar(estado().carregar());
        primeira = false;
        MensagensPage& p = abrirPagina();
        QStringList valores;
        for (const auto& [valor, _] : p.entradasDoCabecalho())
            valores << valor;
        EXPECT_EQ(valores, c.valores);
        // isVisibleTo asks whether the button would show if the page did, so the answer does not
        // depend on the page being on screen.
        EXPECT_EQ(p.findChild<QToolButton*>(u"mensagens-mais"_s)->isVisibleTo(&p), !c.valores.isEmpty());
    }
}

// Unlike the other row menu case, this one launches the real program as a child process, and so it
// allows more time.
TEST_F(PaginaDeMensagens, TheRowMenuOpensTheConversationInARealMessagesWindow) {
    const QString programa = QDir(QCoreApplication::applicationDirPath()).filePath(u"../Chat_Lumora_IA"_s);
    // The program is expected one folder above the test binary. Where only the tests were built,
    // the case is skipped instead of failing.
    if (!QFileInfo::exists(programa)) GTEST_SKIP() << "o programa não foi construído";
    carregarCom(Json::array({contaWhats()}));
    conversa(u"whatsapp:1"_s, u"5501"_s);
    MensagensPage& p = abrirPagina();
    ASSERT_EQ(p.modelo().rowCount(), 1);
    janelas.definirProgramaParaTeste(programa);
    p.escolherNaLinha(0, u"janela"_s);
    // Two separate waits: first the window is registered, then its process has an id. The first
    // alone would not show that anything is running.
    ASSERT_TRUE(apoio::girarAte([&] { return janelas.quantidade() == 1; }, 30'000));
    // The key joins the signed-in account, the messaging account and the conversation, so the same
    // conversation opened by another person has a different window.
    const QString chave =
        u"mensagens:"_s + janelas_mensagens::chaveDaJanela(u"ana"_s, u"whatsapp:1"_s, u"5501"_s);
    EXPECT_TRUE(apoio::girarAte([&] { return janelas.pidDeParaTeste(chave) > 0; }, 30'000))
        << "the window of that conversation runs";
    // Closes the child process and waits for it here, while the inbox behind it still exists.
    aguardar(janelas.fecharTodas());
}

// A WhatsApp id is offered as a phone only if it looks like one: 551198765432 is copied as
// +551198765432, while five digits, sixteen digits (E.164 allows at most fifteen) and an id with
// letters are refused.
TEST_F(PaginaDeMensagens, TheRowMenuCopiesAPhoneOnlyWhenThereIsOne) {
    const QString site = u"site:w0123456789abcdef"_s;
    carregarCom(
        Json::array({contaWhats(), Json{{"id", json::js(site)}, {"canal", "site"}, {"papel", "dono"}}}));
    struct Caso {
        QString conta, id;
        QString copiado; // "" when the entry is not offered
    };
    const Caso casos[] = {
        {u"whatsapp:1"_s, u"551198765432"_s, u"+551198765432"_s},
        {u"whatsapp:1"_s, u"55119"_s, {}},
        {u"whatsapp:1"_s, u"5511987654321234"_s, {}},
        {u"whatsapp:1"_s, u"abc123456"_s, {}},
        // A website visitor without a phone in the profile: nothing to copy.
        {site, u"v1"_s, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id.toStdString());
        conversa(c.conta, c.id);
        MensagensPage& p = abrirPagina();
        // Conversations from earlier rounds stay in the store, so the row's position has to be
        // looked up; it is not always 0.
        int linha = -1;
        for (int i = 0; i < p.modelo().rowCount(); ++i)
            if (p.modelo().linha(i)->conversaId == c.id) linha = i;
        ASSERT_GE(linha, 0);
        QStringList valores;
        for (const auto& [valor, _] : p.entradasDaLinha(linha))
            valores << valor;
        EXPECT_EQ(valores.contains(u"telefone"_s), !c.copiado.isEmpty());
        // A known text is put on the clipboard so that "nothing copied" can be told apart from a
        // copy. The entry is then chosen even when the menu does not offer it, which checks that
        // the action itself refuses.
        QGuiApplication::clipboard()->setText(u"antes"_s);
        p.escolherNaLinha(linha, u"telefone"_s);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copiado.isEmpty() ? u"antes"_s : c.copiado);
    }
}

// Starts with two unread messages, marks the conversation read and then unread again, checking the
// stored count and that the menu offers the opposite action each time.
TEST_F(PaginaDeMensagens, TheRowMenuMarksAConversationReadAndUnreadOnThisDevice) {
    carregarCom(Json::array({contaWhats()}));
    conversa(u"whatsapp:1"_s, u"5501"_s, [](ConversaMsg& c) { c.nao_lidas = 2; });
    MensagensPage& p = abrirPagina();
    ASSERT_EQ(p.modelo().rowCount(), 1);
    const auto valores = [&] {
        QStringList r;
        for (const auto& [valor, _] : p.entradasDaLinha(0))
            r << valor;
        return r;
    };
    // Reads the count from the store rather than the row, so it sees the saved result without
    // waiting for the page to repaint.
    const auto naoLidas = [&] {
        return aguardar(banco()->conversa(u"whatsapp:1"_s, u"5501"_s)).value_or(ConversaMsg()).nao_lidas;
    };
    EXPECT_TRUE(valores().contains(u"lida"_s));
    p.escolherNaLinha(0, u"lida"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return naoLidas() == 0; }, 20'000));
    // The store changes before the list does; the page has to finish reloading before its menu can
    // offer "nao-lida".
    assentar();
    EXPECT_TRUE(valores().contains(u"nao-lida"_s));
    p.escolherNaLinha(0, u"nao-lida"_s);
    // Only asks for at least one: marking as unread need not bring back the earlier count of 2.
    EXPECT_TRUE(apoio::girarAte([&] { return naoLidas() >= 1; }, 20'000));
}

// Supplies the optional services for the team settings, the attendant and the choice of team, and
// records each call. The two extra header entries appear here and not in the other header case,
// whose page has none of these services.
TEST_F(PaginaDeMensagens, TheHeaderMenuAndTheTeamParametersLeadToTheTeamSettingsAndTheAttendant) {
    carregarCom(Json::array({contaWhats()}));
    QList<std::pair<std::optional<QString>, std::optional<QString>>> configuracoes;
    QStringList escolhidas;
    int atendente = 0;
    const auto servicos = [&] {
        // The local counter atendente hides the fixture's method of the same name, hence the
        // qualified call.
        ServicosDaPaginaDeMensagens s{&estado(), &MensagensBase::atendente(), &servicos::store(), {}};
        s.configuracoesDaEquipe = [&](std::optional<QString> equipe,
                                      std::optional<QString> convite) -> QWidget* {
            // Keeps both arguments, so the case can tell an opening from the menu, which passes
            // neither, from one caused by an invitation.
            configuracoes.append({equipe, convite});
            return new QLabel(u"ajustes"_s);
        };
        s.abrirAtendente = [&](QWidget*) -> QCoro::Task<> {
            ++atendente;
            co_return;
        };
        s.escolherEquipe = [&](QString equipe) -> QCoro::Task<> {
            escolhidas << equipe;
            co_return;
        };
        return s;
    };
    // Does the same as abrirPagina, but with the recording services; it also updates pagina, which
    // the fixture's helpers use.
    const auto abrirCom = [&](MensagensPage::Parametros parametros) -> MensagensPage& {
        pagina = new MensagensPage(std::move(parametros), servicos());
        nav->definirInicio(pagina);
        EXPECT_TRUE(apoio::girarAte([this] { return pagina->carregada(); }, 20'000));
        girar(30);
        return *pagina;
    };
    MensagensPage& p = abrirCom({});
    QStringList valores;
    for (const auto& [valor, _] : p.entradasDoCabecalho())
        valores << valor;
    EXPECT_EQ(valores, (QStringList{u"atendimento-pro:whatsapp:1"_s, u"equipe-configuracoes"_s,
                                    u"atendente"_s, u"contas"_s, u"modelos"_s}));
    p.escolherNoCabecalho(u"equipe-configuracoes"_s);
    ASSERT_EQ(configuracoes.size(), 1);
    EXPECT_EQ(configuracoes.first(), (std::pair<std::optional<QString>, std::optional<QString>>{}));
    // The label returned above has no object name, so finding this one shows that the page names
    // the widget it was given before pushing it.
    EXPECT_EQ(nav->paginaAtual()->objectName(), u"mensagens-configuracoes-da-equipe"_s);
    // Leaves the settings page, so that the next choice is made with the messages page in front
    // again.
    nav->voltarAoInicio();
    p.escolherNoCabecalho(u"atendente"_s);
    girar(30);
    EXPECT_EQ(atendente, 1);
    EXPECT_TRUE(escolhidas.isEmpty());

    // An invitation opens the team settings with it, for the page's team, and nothing else.
    configuracoes.clear();
    // The last two parameters are the team and the invitation; the first three, for account,
    // conversation and action, stay empty.
    MensagensPage& convidada = abrirCom({{}, {}, {}, u"e1"_s, u"tok-1"_s});
    ASSERT_TRUE(apoio::girarAte([&] { return configuracoes.size() == 1; }, 20'000));
    EXPECT_EQ(configuracoes.first().first, u"e1"_s);
    EXPECT_EQ(configuracoes.first().second, u"tok-1"_s);
    EXPECT_TRUE(escolhidas.isEmpty()) << "the invitation does not change the active team";
    EXPECT_EQ(convidada.filtro(), FiltroDeMensagens::equipe);

    // A team alone becomes the active one and the list starts at the team filter; nothing opens.
    nav->voltarAoInicio();
    // Cleared so that the emptiness check below speaks of this page only. escolhidas is not
    // cleared: it was still empty, so matching a list with just e2 also shows that the team was
    // chosen once.
    configuracoes.clear();
    MensagensPage& daEquipe = abrirCom({{}, {}, {}, u"e2"_s, {}});
    ASSERT_TRUE(apoio::girarAte([&] { return escolhidas == QStringList{u"e2"_s}; }, 20'000));
    EXPECT_EQ(daEquipe.filtro(), FiltroDeMensagens::equipe);
    EXPECT_TRUE(configuracoes.isEmpty());
    EXPECT_EQ(nav->paginaAtual(), &daEquipe);
}

TEST_F(PaginaDeMensagens, ABurstOfInboxChangesWhileAReloadRunsMakesOneMoreReload) {
    carregarCom(Json::array({contaWhats()}));
    conversa(u"whatsapp:1"_s, u"5501"_s);
    MensagensPage& p = abrirPagina();
    assentar();
    // Changes in one turn of the event loop share one reload, however soon a reload's reads are
    // done; the inbox's own work (its queue's answers) may add a few of its own meanwhile,
    // never one per change.
    const qint64 antes = p.recargasIniciadas();
    // The loop body never returns to the event loop, so all twenty notices fall in the same turn.
    // Between 1 and 9 reloads may follow; 20 would mean one per notice.
    for (int i = 0; i < 20; ++i)
        estado().avisarMudanca();
    assentar();
    EXPECT_GE(p.recargasIniciadas(), antes + 1);
    EXPECT_LT(p.recargasIniciadas(), antes + 10);
    // Changes while a reload runs make one more when it ends.
    const qint64 depois = p.recargasIniciadas();
    estado().avisarMudanca();
    ASSERT_TRUE(apoio::girarAte([&] { return p.recargasIniciadas() > depois; }, 20'000));
    // The reload just seen starting may already have ended, so its state is sampled before the
    // next burst. If it is still running, the total must reach two, that one and its follow-up; if
    // not, the case asks for no more than the one already counted.
    const bool emCurso = p.recarregando();
    for (int i = 0; i < 19; ++i)
        estado().avisarMudanca();
    assentar();
    EXPECT_GE(p.recargasIniciadas(), depois + (emCurso ? 2 : 1));
    EXPECT_LT(p.recargasIniciadas(), depois + 10);
    // What changed during the burst is in the list in the end.
    conversa(u"whatsapp:1"_s, u"5502"_s);
    estado().avisarMudanca();
    estado().avisarMudanca();
    assentar();
    QStringList ids;
    for (const LinhaExibida& l : p.modelo().linhas())
        ids << l.conversaId;
    EXPECT_TRUE(ids.contains(u"5502"_s)) << ids.join(u", "_s).toStdString();
}
