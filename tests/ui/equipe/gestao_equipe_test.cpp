// Team rooms created from the team page and the team settings page with its members,
// invitations and settings tabs, driven on screen against the account-server stand-in: the
// requests that reach it (path, method, body), what the screens show and what they refuse.

#include "ui/equipe/configuracoes_da_equipe_page.h"

#include "apoio/captura.h"
#include "apoio/conta_simulada_comum.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/equipe_apoio.h"
#include "equipe/gestao_equipe.h"
#include "equipe/sala_page.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/equipe/aba_ajustes_da_equipe.h"
#include "ui/equipe/aba_membros_da_equipe.h"
#include "ui/equipe/abas_da_equipe.h"
#include "ui/equipe/com_menu_de_contexto.h"
#include "ui/equipe/controles_da_gestao.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/sala_da_equipe_tela.h"
#include "ui/navegacao/menu_da_conta.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace equipe_teste;

namespace {

// Fixture for the account-server tests: one team, "Aurora", with an owner, an admin and a plain
// member, and a navigator on which the pages are pushed. Tests choose the viewer with entrar
// before opening the page, because the role decides which controls exist.
class GestaoDaEquipe : public NaContaDaEquipe {
public:
    // The base runs first because `conta` is used right after it. The language is fixed since
    // expectations compare Portuguese labels letter by letter, and old notices are hidden so that
    // one left by an earlier test cannot satisfy a wait.
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        Idioma::aplicar(u"pt"_s);
        AvisoNoTopo::esconderAvisos();
        aurora = conta.equipes.criar(Json{{"nome", "Aurora"}},
                                     {{kAna, u"dono"_s}, {kBruno, u"admin"_s}, {kCarla, u"membro"_s}});
        navegador = std::make_unique<Navegador>();
        navegador->definirInicio(new QWidget);
        // 900 is above the 600 limit where rows and cards change layout, so tests start in the
        // wide form unless they resize.
        navegador->resize(900, 700);
        navegador->show();
    }
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        pagina = nullptr;
        navegador.reset();
        girar();
        NaContaDaEquipe::TearDown();
    }

    // The settings page as the account menu opens it.
    ConfiguracoesDaEquipePage* abrirPagina(std::optional<QString> equipe = {},
                                           std::optional<QString> convite = {}) {
        pagina = new ConfiguracoesDaEquipePage(servicos::equipeEstado(), servicos::caixaDaEquipe(), equipe,
                                               convite);
        navegador->empurrar(pagina);
        // This turn does not wait for the page to finish loading. Callers still wait with ate for
        // carregando() to fall or for a tab's detail to arrive.
        girar();
        return pagina;
    }
    largura::Painel* painel() const { return largura::painelAberto(navegador.get()); }
    // Null means either that no panel is open or that the open one has no such child. Calls that
    // use the result directly therefore come after a wait for the panel's content; without a type
    // the call is a plain existence check.
    template <typename T = QWidget> T* noPainel(const QString& nome) const {
        largura::Painel* p = painel();
        return p ? p->findChild<T*>(nome) : nullptr;
    }
    // Clicks the open menu's entry whose label reads `rotulo`.
    void escolherNoMenu(const QString& rotulo) {
        MenuAberto* menu = nullptr;
        // The menu may appear some turns after the click that asks for it, so the search is
        // repeated until it is there.
        ate([&] { return (menu = navegador->findChild<MenuAberto*>()) != nullptr; });
        for (QLabel* l : menu->cartao()->findChildren<QLabel*>(u"rotulo"_s))
            if (l->text() == rotulo) {
                QWidget* linha = l->parentWidget();
                // The label sits somewhere inside its entry. The climb stops at the widget whose
                // parent is the marker or the card itself, which is the whole entry, and the click
                // goes there rather than to the text.
                while (linha && !qobject_cast<MarcaDeMenuAberto*>(linha->parentWidget()) &&
                       linha->parentWidget() != menu->cartao())
                    linha = linha->parentWidget();
                QTest::mouseClick(linha, Qt::LeftButton);
                // Leaving at the first match also ends the loop before it touches further labels
                // of a menu that the click may have closed.
                return;
            }
        ADD_FAILURE() << "no menu entry " << rotulo.toStdString();
    }
    // Returns the labels in the order they are found, so comparing the whole list checks order and
    // absence as well as presence. The menu stays open: the caller closes it or picks an entry.
    QStringList rotulosDoMenu() {
        MenuAberto* menu = nullptr;
        ate([&] { return (menu = navegador->findChild<MenuAberto*>()) != nullptr; });
        QStringList r;
        for (QLabel* l : menu->cartao()->findChildren<QLabel*>(u"rotulo"_s))
            r << l->text();
        return r;
    }
    void fecharMenu() {
        // With no menu open this only turns the event loop.
        if (MenuAberto* m = navegador->findChild<MenuAberto*>()) m->fechar();
        girar();
    }
    // Bodies sent to one path with one method, in recorded order, so last() is the newest. The
    // path is written without the "/v1/zu/equipe" prefix that roteirizar needs.
    QList<Json> corpos(const QByteArray& metodo, const QString& caminho) const {
        QList<Json> r;
        // A request without a body still adds a null entry, so the size of the result counts
        // requests; the DELETE checks rely on that.
        for (const apoio::PedidoGravado& p : pedidosEm(caminho))
            if (p.metodo == metodo) r << (p.corpo.isEmpty() ? Json() : json::ler(p.corpo));
        return r;
    }
    AbaMembrosDaEquipe* membros() {
        AbaMembrosDaEquipe* a = nullptr;
        // The tab may not exist yet when the page opens, and it exists before its detail is read,
        // so both are awaited. The page is asked again on each pass instead of keeping an early
        // null.
        ate([&] {
            a = pagina ? pagina->abaMembros() : nullptr;
            return a && a->detalhe().detalhe().has_value();
        });
        return a;
    }
    AbaAjustesDaEquipe* ajustes() {
        AbaAjustesDaEquipe* a = nullptr;
        ate([&] {
            a = pagina ? pagina->abaAjustes() : nullptr;
            return a && a->detalhe().detalhe().has_value();
        });
        // Unlike membros(), this also brings the tab to the front, so the clicks and captures that
        // follow act on the tab being shown.
        pagina->abas()->setCurrentWidget(a);
        girar();
        return a;
    }
    // Saves the navigator twice, as `nome`-claro and `nome`-escuro. The tabs are redrawn after
    // each theme change so that their rows take the new colours before the picture.
    void capturar(const QString& nome) {
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            if (pagina && pagina->abaMembros()) pagina->abaMembros()->redesenhar();
            if (pagina && pagina->abaAjustes()) pagina->abaAjustes()->redesenhar();
            girar();
            apoio::salvarCaptura(navegador.get(), nome + (escuro ? u"-escuro"_s : u"-claro"_s));
        }
        // Light is restored so the dark pass does not carry over into the rest of the test.
        tema::aplicar(tema::Modo::claro, 1.0);
        girar();
    }

    // Id of the team, not its name. It is used as a path segment in requests and as a suffix in
    // the names of the list tabs.
    QString aurora;
    std::unique_ptr<Navegador> navegador;
    // The page opened last. It stays null in tests that open none, which is why the helpers check
    // it.
    ConfiguracoesDaEquipePage* pagina = nullptr;
};

// ---- Room creation

TEST_F(GestaoDaEquipe, EachRoomKindSendsItsBodyOnlyWhenThePersonGaveWhatItNeeds) {
    entrar(kAna);
    abrirPagina(aurora);
    // Both conditions matter: the end of loading alone would not show that the requested team is
    // the one on screen.
    ate([&] { return !pagina->carregando() && pagina->equipeMostrada() == aurora; });
    auto* nova = pagina->findChild<QPushButton*>(u"equipe-nova-conversa"_s);
    ASSERT_NE(nova, nullptr);
    const QString salas = u"/"_s + aurora + u"/salas"_s;
    // `nova` is captured by reference, so after deNovo replaces it this presses the button of the
    // current page and not of the one left behind.
    const auto criar = [&](const QString& rotulo) {
        nova->click();
        escolherNoMenu(rotulo);
    };

    // A direct conversation: the list holds the team AI and every member, Ana too.
    criar(u"Conversa direta"_s);
    largura::Dropdown* lista = nullptr;
    // The dropdown can be open before its list is filled, so the wait asks for the list inside it
    // as well.
    ate([&] {
        return (lista = largura::dropdownAberto(navegador.get())) != nullptr &&
               lista->findChild<QWidget*>(u"equipe-direta"_s);
    });
    for (const QString& id : {u"ia"_s, kAna, kBruno, kCarla})
        EXPECT_NE(lista->findChild<QPushButton*>(u"equipe-direta-"_s + id), nullptr) << id.toStdString();
    lista->findChild<QPushButton*>(u"equipe-direta-"_s + kBruno)->click();
    ate([&] { return corpos("POST", salas).size() == 1; });
    // The other person travels as a user id in "com", not as a name.
    EXPECT_EQ(corpos("POST", salas).last(), (Json{{"tipo", "direta"}, {"com", json::js(kBruno)}}));
    ate([&] { return navegador->findChild<SalaDaEquipeTela*>() != nullptr; });
    // Creating a room leaves the settings page, so each further creation starts from a fresh one.
    // `pagina` and `nova` must both be replaced, since criar and the waits read them. Returning to
    // the start also leaves the previous room screen, which matters for the last wait of this
    // test: it accepts whichever room screen it finds.
    const auto deNovo = [&] {
        navegador->voltarAoInicio();
        girar();
        navegador->empurrar(pagina = new ConfiguracoesDaEquipePage(servicos::equipeEstado(),
                                                                   servicos::caixaDaEquipe(), aurora));
        ate([&] { return !pagina->carregando(); });
        nova = pagina->findChild<QPushButton*>(u"equipe-nova-conversa"_s);
    };
    deNovo();

    // The group dialog: never Ana herself; a blank name or nobody ticked sends nothing.
    const struct {
        // Two rows press the create button with something missing; the third has everything but is
        // cancelled. Each row thus has a single reason for sending nothing.
        const char* nome;
        QString texto;
        QStringList marcar;
        bool criar;
    } grupos[] = {
        {"blank name", u"   "_s, {kBruno}, true},
        {"nobody ticked", u"Vitrine"_s, {}, true},
        {"cancelled", u"Vitrine"_s, {kBruno}, false},
    };
    for (const auto& g : grupos) {
        SCOPED_TRACE(g.nome);
        criar(u"Novo grupo"_s);
        ate([&] { return noPainel(u"equipe-grupo-nome"_s) != nullptr; });
        EXPECT_EQ(noPainel(u"equipe-grupo-membro-"_s + kAna), nullptr);
        noPainel<QLineEdit>(u"equipe-grupo-nome"_s)->setText(g.texto);
        for (const QString& id : g.marcar)
            noPainel<QCheckBox>(u"equipe-grupo-membro-"_s + id)->setChecked(true);
        noPainel<QPushButton>(g.criar ? u"criar"_s : u"cancelar"_s)->click();
        // The dialog closes in all three cases, so its closing proves nothing about sending. The
        // request count after the loop does that.
        ate([&] { return painel() == nullptr; });
        girar();
    }
    // The one request is the direct conversation created earlier.
    EXPECT_EQ(corpos("POST", salas).size(), 1);
    criar(u"Novo grupo"_s);
    ate([&] { return noPainel(u"equipe-grupo-nome"_s) != nullptr; });
    noPainel<QLineEdit>(u"equipe-grupo-nome"_s)->setText(u"  Vitrine de verão "_s);
    // Ticked in this order: Carla, Bruno, then Carla off and on again.
    for (const QString& id : {kCarla, kBruno})
        noPainel<QCheckBox>(u"equipe-grupo-membro-"_s + id)->setChecked(true);
    noPainel<QCheckBox>(u"equipe-grupo-membro-"_s + kCarla)->setChecked(false);
    noPainel<QCheckBox>(u"equipe-grupo-membro-"_s + kCarla)->setChecked(true);
    capturar(u"equipe-novo-grupo"_s);
    noPainel<QPushButton>(u"criar"_s)->click();
    ate([&] { return corpos("POST", salas).size() == 2; });
    // The name loses its outer blanks. Ticks go Carla, Bruno, then Carla off, which leaves Bruno,
    // then Carla on, which gives Bruno, Carla. Keeping her first place would have produced Carla,
    // Bruno and failed here.
    EXPECT_EQ(corpos("POST", salas).last(),
              (Json{{"tipo", "grupo"},
                    {"nome", "Vitrine de verão"},
                    {"membros", Json::array({json::js(kBruno), json::js(kCarla)})}}));
    // The new group opens in the room screen.
    ate([&] {
        // Any room screen under the navigator may match, so all are searched, and the title is
        // read only after that screen's state has loaded.
        for (SalaDaEquipeTela* t : navegador->findChildren<SalaDaEquipeTela*>())
            if (t->estado().carregada() &&
                t->findChild<QLabel*>(u"sala-titulo"_s)->text() == u"Vitrine de verão")
                return true;
        return false;
    });

    // A channel name is trimmed.
    deNovo();
    criar(u"Novo canal"_s);
    ate([&] { return noPainel(u"campo"_s) != nullptr; });
    EXPECT_EQ(noPainel<QLineEdit>(u"campo"_s)->placeholderText(), u"Nome do canal"_s);
    noPainel<QLineEdit>(u"campo"_s)->setText(u"   "_s);
    // Confirming a blank name closes the panel just as a good name would, so the next attempt has
    // to open it again.
    noPainel<QPushButton>(u"ok"_s)->click();
    ate([&] { return painel() == nullptr; });
    girar();
    EXPECT_EQ(corpos("POST", salas).size(), 2) << "a blank channel name sends nothing";
    criar(u"Novo canal"_s);
    ate([&] { return noPainel(u"campo"_s) != nullptr; });
    noPainel<QLineEdit>(u"campo"_s)->setText(u"  avisos da loja  "_s);
    // Return in the field must work like the ok button used above.
    QTest::keyClick(noPainel<QLineEdit>(u"campo"_s), Qt::Key_Return);
    ate([&] { return corpos("POST", salas).size() == 3; });
    // Only the outer blanks go; those between the words stay.
    EXPECT_EQ(corpos("POST", salas).last(), (Json{{"tipo", "canal"}, {"nome", "avisos da loja"}}));
    ate([&] { return navegador->findChild<SalaDaEquipeTela*>() != nullptr; });
}

TEST_F(GestaoDaEquipe, ARoomTheServerRefusesEndsInItsSentenceAndAPlainMemberIsOfferedOnlyWhatTheTeamAllows) {
    // Carla is a plain member: channels are for admins, AI conversations for everyone.
    entrar(kCarla);
    abrirPagina(aurora);
    ate([&] { return !pagina->carregando() && pagina->equipeMostrada() == aurora; });
    auto* nova = pagina->findChild<QPushButton*>(u"equipe-nova-conversa"_s);
    nova->click();
    // The exact list shows that "Novo canal" is missing for a plain member, not merely disabled.
    EXPECT_EQ(rotulosDoMenu(),
              (QStringList{u"Conversa direta"_s, u"Novo grupo"_s, u"Nova conversa de IA"_s}));
    fecharMenu();
    // The team changes its rule while the page is open: the server refuses the AI room.
    conta.equipes.equipe(aurora)->operator[]("permissoes") = Json{{"compartilha", "admins"}};
    nova->click();
    escolherNoMenu(u"Nova conversa de IA"_s);
    ate([&] { return noPainel(u"campo"_s) != nullptr; });
    EXPECT_EQ(noPainel<QLineEdit>(u"campo"_s)->placeholderText(), u"Assunto da conversa"_s);
    noPainel<QLineEdit>(u"campo"_s)->setText(u" Campanha de inverno "_s);
    noPainel<QPushButton>(u"ok"_s)->click();
    ate([] {
        return AvisoNoTopo::avisosVisiveis().contains(u"Só quem administra a equipe pode fazer isso."_s);
    });
    // Comparing the whole list also proves that the refused request was sent once and not
    // repeated. An AI room carries its trimmed name as "titulo", where groups and channels use
    // "nome".
    EXPECT_EQ(corpos("POST", u"/"_s + aurora + u"/salas"_s),
              (QList<Json>{Json{{"tipo", "ia"}, {"titulo", "Campanha de inverno"}}}));
    EXPECT_EQ(navegador->findChild<SalaDaEquipeTela*>(), nullptr);

    // "IA da equipe" in the direct list asks for the team AI; a failed creation is one notice.
    AvisoNoTopo::esconderAvisos();
    conta.servidor.roteirizar("POST", u"/v1/zu/equipe/"_s + aurora + u"/salas"_s,
                              apoio::conta_simulada::erro(503, "fora", u"Servidor em manutenção."_s));
    nova->click();
    escolherNoMenu(u"Conversa direta"_s);
    largura::Dropdown* lista = nullptr;
    ate([&] {
        return (lista = largura::dropdownAberto(navegador.get())) != nullptr &&
               lista->findChild<QWidget*>(u"equipe-direta-ia"_s);
    });
    lista->findChild<QPushButton*>(u"equipe-direta-ia"_s)->click();
    ate([] { return AvisoNoTopo::avisosVisiveis().contains(u"Servidor em manutenção."_s); });
    // The earlier AI request is still recorded, so only the last body belongs to this step. The
    // team AI is addressed as "ia" in the place of a user id.
    EXPECT_EQ(corpos("POST", u"/"_s + aurora + u"/salas"_s).last(),
              (Json{{"tipo", "direta"}, {"com", "ia"}}));
}

// ---- The page: start-up and invitations

TEST_F(GestaoDaEquipe, AnInvitationIsPreviewedAndAcceptedOnlyOnThePersonsWord) {
    // Carla is left out of this team, so accepting the invitation is what makes her a member.
    const QString outra = conta.equipes.criar(Json{{"nome", "Loja Sul"}}, {{kBruno, u"dono"_s}});
    conta.equipes.equipe(outra)
        ->
        operator[]("convites")
        .push_back(Json{{"id", "c1"},
                        {"tipo", "link"},
                        {"papel", "membro"},
                        {"usos", 0},
                        {"max_usos", 0},
                        {"expira_em", relogio::agoraMs() / 1000 + 3600},
                        {"convidado_por", "Bruno"},
                        {"token", "tok_da_loja_sul_123"}});
    entrar(kCarla);
    abrirPagina(std::nullopt, u"tok_da_loja_sul_123"_s);
    ate([&] { return painel() != nullptr; });
    // The page shows the active team first, then the invitation.
    EXPECT_EQ(pagina->equipeMostrada(), aurora);
    EXPECT_EQ(noPainel<QLabel>(u"titulo"_s)->text(), u"Convite para a equipe"_s);
    EXPECT_EQ(noPainel<QLabel>(u"corpo"_s)->text(), u"Bruno convidou você para a equipe \"Loja Sul\"."_s);
    capturar(u"equipe-convite"_s);
    noPainel<QPushButton>(u"equipe-recusar-convite"_s)->click();
    ate([&] { return painel() == nullptr; });
    girar();
    // Declining is local: the dialog closes, no accept request is made and the active team stays
    // as it was.
    EXPECT_TRUE(pedidosEm(u"/convite/aceitar"_s).isEmpty());
    EXPECT_EQ(pagina->equipeMostrada(), aurora);

    // The same invitation again, now through the page's own method. It is started without awaiting
    // it, because the test itself must press the button in the dialog that follows.
    assincrono::soltar(pagina->_abrirConvite(u"tok_da_loja_sul_123"_s), u"teste"_s);
    ate([&] { return noPainel(u"equipe-aceitar-convite"_s) != nullptr; });
    noPainel<QPushButton>(u"equipe-aceitar-convite"_s)->click();
    // Accepting also switches the page to the joined team.
    ate([&] { return pagina->equipeMostrada() == outra; });
    EXPECT_EQ(corpos("POST", u"/convite/aceitar"_s), (QList<Json>{Json{{"token", "tok_da_loja_sul_123"}}}));
    ate([] { return AvisoNoTopo::avisosVisiveis().contains(u"Você entrou na equipe."_s); });
    const auto previas = pedidosEm(u"/convite"_s);
    // One preview for each opening of the dialog. The accept request has the longer path
    // "/convite/aceitar" and is not counted here. The assertion is a hard one because first()
    // follows.
    ASSERT_EQ(previas.size(), 2);
    // The preview sends the token in the query string, while accepting sends it in the body.
    EXPECT_EQ(previas.first().consulta, u"token=tok_da_loja_sul_123"_s);

    // A token the server rejects: its sentence, no dialog.
    AvisoNoTopo::esconderAvisos();
    assincrono::soltar(pagina->_abrirConvite(u"tok_que_nao_existe_000"_s), u"teste"_s);
    ate([] { return AvisoNoTopo::avisosVisiveis().contains(u"Esse convite não vale mais."_s); });
    EXPECT_EQ(painel(), nullptr);
}

TEST_F(GestaoDaEquipe, TheAccountMenuOffersTheTeamPageOnlyWhenTheStartUpHandedItIn) {
    // The account reading is built by hand, so no sign-in is needed and the menu's entries depend
    // on these fields and on the page factory alone.
    menu_da_conta::LeituraDaConta l;
    l.comSync = true;
    l.conta = ZuAccount::fromJson(Json{{"id", json::js(kAna)}, {"email", "ana@lumora.local"}});
    // The entries are computed anew on each call, so a change to the factory or to `l` shows at
    // once.
    const auto temEquipe = [&] {
        for (const auto& e : menu_da_conta::entradas(l, menu_da_conta::paginasDoSistema()))
            if (e.rotulo == u"Equipe") return true;
        return false;
    };
    EXPECT_FALSE(temEquipe());
    // The factory captures nothing and asks for the services when it is called, so it can outlive
    // this scope.
    menu_da_conta::definirPaginaDaEquipe([] {
        return static_cast<QWidget*>(
            new ConfiguracoesDaEquipePage(servicos::equipeEstado(), servicos::caixaDaEquipe()));
    });
    EXPECT_TRUE(temEquipe());
    // The factory is still set here, so a missing account alone is enough to hide the entry.
    l.conta.reset();
    EXPECT_FALSE(temEquipe()) << "signed out";
    // The factory is not part of the fixture and would stay set for later tests, so it is emptied
    // by hand.
    menu_da_conta::definirPaginaDaEquipe({});
}

// ---- Members

TEST_F(GestaoDaEquipe, MembersRowsSearchAndTheMenuOfEachViewer) {
    entrar(kAna);
    abrirPagina(aurora);
    AbaMembrosDaEquipe* aba = membros();
    ate([&] { return aba->findChild<QWidget*>(u"equipe-membro-"_s + kCarla) != nullptr; });
    QWidget* propria = aba->findChild<QWidget*>(u"equipe-membro-"_s + kAna);
    ASSERT_NE(propria, nullptr);
    EXPECT_EQ(propria->findChild<QLabel*>(u"membro-nome"_s)->text(), u"Ana (você)"_s);
    // Nobody gets a menu button or a role picker on their own row, the owner included. The picker
    // on Bruno's row shows that Ana does have it for others.
    EXPECT_EQ(aba->findChild<QWidget*>(u"membro-mais-"_s + kAna), nullptr);
    EXPECT_EQ(aba->findChild<QWidget*>(u"membro-papel-"_s + kAna), nullptr);
    EXPECT_NE(aba->findChild<QWidget*>(u"membro-papel-"_s + kBruno), nullptr);
    // Only the beginning is compared because the date of joining follows it.
    EXPECT_TRUE(propria->findChild<QLabel*>(u"membro-presenca"_s)
                    ->text()
                    .startsWith(u"ainda não abriu a equipe · entrou em "_s));
    // The field exists but is hidden. isVisibleTo asks whether it would show along with the tab,
    // so the answer does not depend on the tab being on screen.
    EXPECT_FALSE(aba->findChild<QLineEdit*>(u"equipe-buscar-membro"_s)->isVisibleTo(aba)) << "three members";
    // One's own row offers the copies only.
    assincrono::soltar(aba->_menuDoMembro(aba->detalhe().membros().first(), QPoint(100, 100)), u"t"_s);
    EXPECT_EQ(rotulosDoMenu(), (QStringList{u"Copiar nome"_s, u"Copiar e-mail"_s}));
    fecharMenu();
    // The owner on an admin.
    aba->findChild<QToolButton*>(u"membro-mais-"_s + kBruno)->click();
    EXPECT_EQ(rotulosDoMenu(),
              (QStringList{u"Copiar nome"_s, u"Copiar e-mail"_s, u"Conversa direta"_s, u"Tirar admin"_s,
                           u"Passar a posse"_s, u"Bloquear"_s, u"Remover da equipe"_s}));
    escolherNoMenu(u"Copiar e-mail"_s);
    ate([] { return QGuiApplication::clipboard()->text() == u"bruno@lumora.local"; });
    // A plain click on the row (its name) opens the same menu.
    QTest::mouseClick(
        aba->findChild<QWidget*>(u"equipe-membro-"_s + kBruno)->findChild<QLabel*>(u"membro-nome"_s),
        Qt::LeftButton);
    EXPECT_TRUE(rotulosDoMenu().contains(u"Tirar admin"_s));
    fecharMenu();

    // Choosing the current role still sends it, with its notice.
    aba->findChild<QToolButton*>(u"membro-papel-"_s + kCarla)->click();
    escolherNoMenu(u"Membro"_s);
    const QString rotaCarla = u"/"_s + aurora + u"/membros/"_s + kCarla;
    ate([&] { return corpos("PATCH", rotaCarla).size() == 1; });
    // Carla was already a member, so the body repeats the role she has.
    EXPECT_EQ(corpos("PATCH", rotaCarla).first(), (Json{{"papel", "membro"}}));
    ate([] { return AvisoNoTopo::avisosVisiveis().contains(u"Carla agora é membro."_s); });

    // Removing: cancelled sends nothing; confirmed reloads the members and the invitations.
    aba->findChild<QToolButton*>(u"membro-mais-"_s + kCarla)->click();
    escolherNoMenu(u"Remover da equipe"_s);
    ate([&] { return noPainel(u"cancelar"_s) != nullptr; });
    EXPECT_EQ(noPainel<QLabel>(u"titulo"_s)->text(), u"Remover Carla?"_s);
    noPainel<QPushButton>(u"cancelar"_s)->click();
    ate([&] { return painel() == nullptr; });
    girar();
    EXPECT_TRUE(corpos("DELETE", rotaCarla).isEmpty());
    // The invitations were already read when the page opened. Counting them before the removal
    // lets the wait below recognise a new read by growth, whatever the number was.
    const qsizetype convitesAntes = pedidosEm(u"/"_s + aurora + u"/convites"_s).size();
    aba->findChild<QToolButton*>(u"membro-mais-"_s + kCarla)->click();
    escolherNoMenu(u"Remover da equipe"_s);
    ate([&] { return noPainel(u"equipe-confirmar-remover"_s) != nullptr; });
    noPainel<QPushButton>(u"equipe-confirmar-remover"_s)->click();
    // The row must vanish from the tab, which needs the members to be shown again and not only the
    // request to succeed.
    ate([&] { return aba->findChild<QWidget*>(u"equipe-membro-"_s + kCarla) == nullptr; });
    EXPECT_EQ(corpos("DELETE", rotaCarla).size(), 1);
    ate([&] { return pedidosEm(u"/"_s + aurora + u"/convites"_s).size() > convitesAntes; });

    // A menu opened, then another account signs in, then a choice: nothing is sent.
    aba->findChild<QToolButton*>(u"membro-mais-"_s + kBruno)->click();
    // Called only for its wait until the menu is open; the labels are dropped.
    rotulosDoMenu();
    // Clearing the record here means that whatever is found below was sent after the menu opened.
    conta.servidor.limparPedidos();
    entrar(kBruno);
    escolherNoMenu(u"Bloquear"_s);
    // There is no event to wait for when nothing should happen, so a longer turn gives a wrong
    // request time to show up.
    girar(50);
    EXPECT_TRUE(pedidosEm(u"/bloqueio"_s).isEmpty());
}

TEST_F(GestaoDaEquipe, SevenMembersShowTheSearchAndAnAdminSeesOnlyWhatAnAdminMayDo) {
    // The names and addresses are picked for the search "ana": Mariana matches by name and Rui
    // only by e-mail, while Paula's "p.sanches" comes close with "anc" and must not match.
    const struct {
        const char* id;
        const char* nome;
        const char* email;
    } mais[] = {{"d1000000000000000000000000000004", "Mariana", "mari@lumora.local"},
                {"d1000000000000000000000000000005", "Otávio", "otavio@lumora.local"},
                {"d1000000000000000000000000000006", "Paula", "p.sanches@lumora.local"},
                {"d1000000000000000000000000000007", "Rui", "rui.ana@lumora.local"}};
    for (const auto& m : mais) {
        // Each person needs two entries: the account holds the name and e-mail, the team's list
        // only the id, role and times.
        conta.adicionarTitular({QString::fromLatin1(m.id),
                                QString::fromLatin1(m.email),
                                QString::fromUtf8(m.nome),
                                u"chave-"_s + QString::fromLatin1(m.id),
                                {}});
        conta.equipes.equipe(aurora)->operator[]("membros").push_back(Json{
            {"user_id", m.id}, {"papel", "membro"}, {"visto_em", 0}, {"entrou_em", 0}, {"ultimo_uso", 0}});
    }
    entrar(kBruno); // an admin, not the owner
    abrirPagina(aurora);
    AbaMembrosDaEquipe* aba = membros();
    auto* busca = aba->findChild<QLineEdit*>(u"equipe-buscar-membro"_s);
    EXPECT_TRUE(busca->isVisibleTo(aba)) << "seven members";
    EXPECT_EQ(aba->findChild<QLabel*>(u"cartao-titulo"_s)->text(), u"Membros · 7"_s);
    // Capitals and the trailing blank must not matter: "ANA " has to search as "ana".
    busca->setText(u"ANA "_s);
    girar();
    QStringList vistos;
    // Rows are recognised by their object name, so other widgets of the same class are not
    // counted.
    for (QWidget* w : aba->findChildren<ComMenuDeContexto*>())
        if (w->objectName().startsWith(u"equipe-membro-"))
            vistos << w->findChild<QLabel*>(u"membro-nome"_s)->text();
    EXPECT_EQ(vistos, (QStringList{u"Ana"_s, u"Mariana"_s, u"Rui"_s}));
    // The title counts the whole team, 3 from the fixture plus 4 added here, and not the three
    // rows left by the search.
    EXPECT_EQ(aba->findChild<QLabel*>(u"cartao-titulo"_s)->text(), u"Membros · 7"_s);
    // No role picker for an admin; on the owner no removal, on a member it is there.
    EXPECT_EQ(aba->findChild<QWidget*>(u"membro-papel-"_s + kCarla), nullptr);
    aba->findChild<QToolButton*>(u"membro-mais-"_s + kAna)->click();
    EXPECT_EQ(rotulosDoMenu(),
              (QStringList{u"Copiar nome"_s, u"Copiar e-mail"_s, u"Conversa direta"_s, u"Bloquear"_s}));
    fecharMenu();
    // The search "ANA " hides Carla's row, so it is cleared before her menu button is looked up.
    busca->clear();
    girar();
    aba->findChild<QToolButton*>(u"membro-mais-"_s + kCarla)->click();
    EXPECT_EQ(rotulosDoMenu(), (QStringList{u"Copiar nome"_s, u"Copiar e-mail"_s, u"Conversa direta"_s,
                                            u"Bloquear"_s, u"Remover da equipe"_s}));
    escolherNoMenu(u"Bloquear"_s);
    ate([&] { return corpos("POST", u"/bloqueio"_s).size() == 1; });
    EXPECT_EQ(corpos("POST", u"/bloqueio"_s).first(),
              (Json{{"user_id", json::js(kCarla)}, {"bloquear", true}}));
    // The row is looked up again on each pass because the list may be rebuilt after the answer; a
    // pointer kept from before could be stale.
    ate([&] {
        QWidget* linha = aba->findChild<QWidget*>(u"equipe-membro-"_s + kCarla);
        return linha && linha->findChild<QLabel*>(u"membro-bloqueado"_s);
    });
    aba->findChild<QToolButton*>(u"membro-mais-"_s + kCarla)->click();
    // The same entry now reads as its opposite, since the label follows the member's blocked
    // state.
    EXPECT_TRUE(rotulosDoMenu().contains(u"Desbloquear"_s));
    fecharMenu();
    capturar(u"equipe-membros"_s);
}

TEST_F(GestaoDaEquipe, InvitationsByEmailAndByLinkAndTheirRows) {
    entrar(kBruno); // an admin: no role choice, always "membro"
    abrirPagina(aurora);
    AbaMembrosDaEquipe* aba = membros();
    const QString rota = u"/"_s + aurora + u"/convites"_s;
    aba->findChild<QPushButton*>(u"equipe-convidar-email"_s)->click();
    ate([&] { return noPainel(u"equipe-campo-email"_s) != nullptr; });
    // The role choice is absent for an admin, so the role in the body comes from the page and not
    // from a click.
    EXPECT_EQ(noPainel(u"equipe-email-papel-admin"_s), nullptr);
    noPainel<QLineEdit>(u"equipe-campo-email"_s)->setText(u"   "_s);
    // As with groups and channels, confirming blanks closes the panel without a request or an
    // error.
    noPainel<QPushButton>(u"equipe-enviar-convite"_s)->click();
    ate([&] { return painel() == nullptr; });
    girar();
    EXPECT_TRUE(corpos("POST", rota).isEmpty()) << "blanks send nothing";
    aba->findChild<QPushButton*>(u"equipe-convidar-email"_s)->click();
    ate([&] { return noPainel(u"equipe-campo-email"_s) != nullptr; });
    noPainel<QLineEdit>(u"equipe-campo-email"_s)->setText(u"  nova@lumora.local "_s);
    QTest::keyClick(noPainel<QLineEdit>(u"equipe-campo-email"_s), Qt::Key_Return);
    ate([&] { return corpos("POST", rota).size() == 1; });
    // The address is trimmed before it is sent.
    EXPECT_EQ(corpos("POST", rota).first(), (Json{{"email", "nova@lumora.local"}, {"papel", "membro"}}));
    ate([] { return AvisoNoTopo::avisosVisiveis().contains(u"Convite enviado."_s); });

    aba->findChild<QPushButton*>(u"equipe-criar-link"_s)->click();
    ate([&] { return noPainel(u"equipe-gerar-link"_s) != nullptr; });
    EXPECT_EQ(noPainel(u"equipe-link-papel-admin"_s), nullptr);
    EXPECT_TRUE(noPainel<QPushButton>(u"equipe-link-horas-72"_s)->isChecked());
    noPainel<QPushButton>(u"equipe-gerar-link"_s)->click();
    ate([&] { return corpos("POST", rota).size() == 2; });
    // Nothing in the panel was touched, so this is the default link: the preselected 72 hours, a
    // maximum of 0 uses and the member role.
    EXPECT_EQ(corpos("POST", rota).last(),
              (Json{{"link", true}, {"horas", 72}, {"max_usos", 0}, {"papel", "membro"}}));
    // The link goes to the clipboard without a further click. Only its start is compared because
    // the token after it is new each time.
    ate([] {
        return QGuiApplication::clipboard()->text().startsWith(u"https://lumora.example/equipe/convite/");
    });
    ate([&] { return aba->convites().size() == 2; });
    // The rows keep the order of creation: the e-mail invitation was made first and the link
    // second.
    const QString idDoLink = gestao_equipe::textoDe(aba->convites().last(), "id");
    const QString idDoEmail = gestao_equipe::textoDe(aba->convites().first(), "id");
    // At 900 wide the actions are icon buttons; a link has no "Reenviar".
    EXPECT_EQ(aba->findChild<QWidget*>(u"convite-reenviar-"_s + idDoLink), nullptr);
    EXPECT_NE(aba->findChild<QWidget*>(u"convite-reenviar-"_s + idDoEmail), nullptr);
    // The line is made of pieces joined by " · ". Section 2 to 2 takes the third, because counting
    // starts at 0, which leaves the other pieces out of the comparison.
    EXPECT_EQ(aba->findChild<QWidget*>(u"equipe-convite-pendente-"_s + idDoLink)
                  ->findChild<QLabel*>(u"convite-linha"_s)
                  ->text()
                  .section(u" · "_s, 2, 2),
              u"usado 0 vezes"_s);
    capturar(u"equipe-convites"_s);
    // Cancelling is at once.
    aba->findChild<QToolButton*>(u"convite-cancelar-"_s + idDoLink)->click();
    // No confirmation panel comes up, unlike when removing a member; the row goes as soon as the
    // list is read again.
    ate([&] { return aba->convites().size() == 1; });
    EXPECT_EQ(pedidosEm(rota + u'/' + idDoLink).size(), 1);
    // 599 wide: behind "Mais"; 600: icon buttons.
    for (const auto& [largura, mais] : {std::pair{599, true}, {600, false}}) {
        navegador->resize(largura, 700);
        girar();
        // The turn before this lets the new width take effect, and the redraw then builds the rows
        // for it.
        aba->redesenhar();
        girar();
        EXPECT_EQ(aba->findChild<QWidget*>(u"convite-mais-"_s + idDoEmail) != nullptr, mais) << largura;
        EXPECT_EQ(aba->findChild<QWidget*>(u"convite-copiar-"_s + idDoEmail) != nullptr, !mais) << largura;
    }
}

// ---- Settings

TEST_F(GestaoDaEquipe, SettingsMuteCapLeaveAndDelete) {
    conta.equipes.equipe(aurora)->operator[]("equipe_paga") = true;
    entrar(kAna);
    abrirPagina(aurora);
    AbaAjustesDaEquipe* aba = ajustes();
    const QString rota = u"/"_s + aurora;
    EXPECT_EQ(aba->findChild<LinhaDeAjuste*>(u"equipe-ajuste-notificacoes"_s)->valor(), u"Ativas"_s);
    EXPECT_EQ(aba->findChild<LinhaDeAjuste*>(u"equipe-teto"_s)->valor(), u"Sem teto"_s);
    EXPECT_EQ(aba->findChild<LinhaDeAjuste*>(u"equipe-ponte"_s)->valor(), u"Escolher pessoa"_s);
    EXPECT_EQ(aba->findChild<LinhaDeAjuste*>(u"equipe-permissao-cria_canal"_s)->valor(), u"Só admins"_s);
    capturar(u"equipe-ajustes"_s);

    // Mute for eight hours through the choice panel.
    QTest::mouseClick(aba->findChild<LinhaDeAjuste*>(u"equipe-ajuste-notificacoes"_s), Qt::LeftButton);
    largura::Dropdown* d = nullptr;
    ate([&] {
        return (d = largura::dropdownAberto(navegador.get())) != nullptr &&
               d->findChild<QPushButton*>(u"opcao-8"_s);
    });
    // The current choice is flagged through a dynamic property on the option. Option 0 belongs to
    // the "Ativas" shown in the row.
    EXPECT_TRUE(d->findChild<QPushButton*>(u"opcao-0"_s)->property("marcado").toBool());
    d->findChild<QPushButton*>(u"opcao-8"_s)->click();
    ate([&] { return corpos("PATCH", rota).size() == 1; });
    EXPECT_EQ(corpos("PATCH", rota).first(), (Json{{"silenciar_horas", 8}}));
    // The row is fetched again on each pass, since saving may redraw the tab. The value changes
    // only once the answer is in, so it is awaited and not read right after the request.
    ate([&] {
        return aba->findChild<LinhaDeAjuste*>(u"equipe-ajuste-notificacoes"_s)->valor() == u"8 horas";
    });
    EXPECT_NE(aba->findChild<QLabel*>(u"equipe-silenciada-ate"_s), nullptr);

    // A cap typed as "abc" saves 0, shown as "Sem teto".
    conta.equipes.equipe(aurora)->operator[]("teto_membro_tokens") = 5000;
    // The cap dialog is opened through the tab's own method and left running, because it ends only
    // when the test presses ok.
    assincrono::soltar(aba->_teto(), u"t"_s);
    ate([&] { return noPainel(u"campo"_s) != nullptr; });
    noPainel<QLineEdit>(u"campo"_s)->setText(u"abc"_s);
    noPainel<QPushButton>(u"ok"_s)->click();
    ate([&] { return corpos("PATCH", rota).size() == 2; });
    EXPECT_EQ(corpos("PATCH", rota).last(), (Json{{"teto_membro_tokens", 0}}));
    ate([&] { return aba->findChild<LinhaDeAjuste*>(u"equipe-teto"_s)->valor() == u"Sem teto"; });

    // The owner of three cannot leave: only the explanation.
    aba->findChild<QPushButton*>(u"equipe-sair"_s)->click();
    ate([&] { return noPainel(u"entendi"_s) != nullptr; });
    EXPECT_EQ(noPainel<QLabel>(u"titulo"_s)->text(), u"Passe a posse antes de sair"_s);
    noPainel<QPushButton>(u"entendi"_s)->click();
    ate([&] { return painel() == nullptr; });
    girar();
    // The panel offers no way to go on, so even after it is closed no leave request may exist.
    EXPECT_TRUE(pedidosEm(rota + u"/sair"_s).isEmpty());

    // Delete: enabled only by the exact name; then DELETE and the page moves on.
    aba->findChild<QPushButton*>(u"equipe-apagar"_s)->click();
    ate([&] { return noPainel(u"equipe-apagar-confirmar-nome"_s) != nullptr; });
    auto* campo = noPainel<QLineEdit>(u"equipe-apagar-confirmar-nome"_s);
    auto* apagar = noPainel<QPushButton>(u"equipe-apagar-de-vez"_s);
    // A change of case and a missing letter keep the button off, while blanks around the name are
    // ignored. The accepted text comes last on purpose: click() does nothing on a disabled button,
    // so the deletion below needs the loop to end with it enabled.
    for (const auto& [texto, pode] :
         {std::pair{u"aurora"_s, false}, {u"Auror"_s, false}, {u"  Aurora "_s, true}}) {
        campo->setText(texto);
        EXPECT_EQ(apagar->isEnabled(), pode) << texto.toStdString();
    }
    apagar->click();
    ate([&] { return pagina->equipeMostrada().isEmpty(); });
    // DELETE must be the last request on the team's path. A later read of the deleted team would
    // take its place here and end in an error notice.
    EXPECT_EQ(pedidosEm(rota).last().metodo, QByteArray("DELETE"));
    EXPECT_NE(pagina->findChild<QLabel*>(u"equipe-sem-equipe"_s), nullptr);
    // Leaves time for a late notice before checking that there is none.
    girar(20);
    EXPECT_FALSE(AvisoNoTopo::avisosVisiveis().contains(u"Essa equipe não existe mais."_s))
        << "no error notice after a successful delete";
}

TEST_F(GestaoDaEquipe, APlainMemberSeesTheSettingsWithoutTheirControls) {
    entrar(kCarla);
    abrirPagina(aurora);
    AbaAjustesDaEquipe* aba = ajustes();
    // What edits or deletes the team is left out altogether for a plain member, while the paid
    // switch and the permissions below stay readable but cannot be changed.
    EXPECT_EQ(aba->findChild<QWidget*>(u"equipe-ajuste-nome"_s), nullptr);
    EXPECT_EQ(aba->findChild<QWidget*>(u"equipe-ajuste-descricao"_s), nullptr);
    EXPECT_EQ(aba->findChild<QWidget*>(u"equipe-apagar"_s), nullptr);
    EXPECT_FALSE(aba->findChild<Interruptor*>(u"equipe-paga"_s)->isEnabled());
    for (const char* chave : {"cria_canal", "cria_grupo", "compartilha"})
        EXPECT_FALSE(aba->findChild<LinhaDeAjuste*>(u"equipe-permissao-"_s + QLatin1String(chave))->tocavel())
            << chave;
    // Leaving: the confirmation, then POST ".../sair", and the page goes to the no-team screen.
    aba->findChild<QPushButton*>(u"equipe-sair"_s)->click();
    ate([&] { return noPainel(u"equipe-confirmar-sair"_s) != nullptr; });
    noPainel<QPushButton>(u"equipe-confirmar-sair"_s)->click();
    ate([&] { return pagina->equipeMostrada().isEmpty(); });
    EXPECT_EQ(pedidosEm(u"/"_s + aurora + u"/sair"_s).size(), 1);
    // A read of the team after leaving would be refused with this sentence, so a short turn gives
    // it time to appear before the check.
    girar(20);
    EXPECT_FALSE(AvisoNoTopo::avisosVisiveis().contains(u"Você não faz parte desta equipe."_s))
        << "the detail is not read again after leaving";
}

// ---- The list tabs

TEST_F(GestaoDaEquipe, TheListTabsKeepTheObjectsTheServerGaveAndMemoryEditsOnlyOnTrue) {
    Json& e = *conta.equipes.equipe(aurora);
    // One object among a number and a text: only the object may survive, so the tab ends up with 1
    // item out of 3.
    e["tarefas"] = Json::array({Json{{"id", "t1"}, {"titulo", "Trocar a vitrine"}}, 7, "texto"});
    e["memoria"] = Json::array({Json{{"id", "m1"}, {"pergunta", "Horário?"}, {"resposta", "9h às 18h"}}});
    entrar(kCarla); // a member: memory is read-only for her
    abrirPagina(aurora);
    // The list tabs carry the team id in their names, so finding one also shows that it was built
    // for this team.
    ate([&] { return pagina->findChild<AbaTarefas*>(u"tarefas-"_s + aurora) != nullptr; });
    auto* tarefas = pagina->findChild<AbaTarefas*>(u"tarefas-"_s + aurora);
    auto* memoria = pagina->findChild<AbaMemoria*>(u"memoria-"_s + aurora);
    auto* registro = pagina->findChild<AbaRegistroDaEquipe*>(u"registro-"_s + aurora);
    auto* uso = pagina->findChild<AbaUsoDaEquipe*>(u"uso-"_s + aurora);
    ASSERT_TRUE(tarefas && memoria && registro && uso);
    // Each tab loads on its own, so all four are awaited together before the checks.
    ate([&] {
        return tarefas->itens()->size() == 1 && memoria->itens()->size() == 1 && registro->itens() &&
               uso->uso();
    });
    EXPECT_EQ(gestao_equipe::textoDe(tarefas->itens()->first(), "titulo"), u"Trocar a vitrine"_s);
    EXPECT_FALSE(memoria->podeEditar());
    // One entry for each of the three members of the fixture.
    EXPECT_EQ(gestao_equipe::objetosDe(*uso->uso(), "por_pessoa").size(), 3);
    pagina->abas()->setCurrentWidget(memoria);
    capturar(u"equipe-memoria"_s);
    // "pode_editar" counts only as the JSON true.
    conta.servidor.roteirizar(
        "GET", u"/v1/zu/equipe/"_s + aurora + u"/memoria"_s,
        apoio::conta_simulada::comJson(200, Json{{"data", Json::array()}, {"pode_editar", "true"}}));
    // Here the load can be awaited to its end, as no dialog needs the test's hand, so the state is
    // checked right after it.
    aguardar(memoria->_carregar());
    EXPECT_FALSE(memoria->podeEditar());
    EXPECT_TRUE(memoria->itens()->isEmpty());
    // The same answer with a real boolean. Only this value changes, so it alone explains why
    // editing opens up.
    conta.servidor.roteirizar(
        "GET", u"/v1/zu/equipe/"_s + aurora + u"/memoria"_s,
        apoio::conta_simulada::comJson(200, Json{{"data", Json::array()}, {"pode_editar", true}}));
    aguardar(memoria->_carregar());
    EXPECT_TRUE(memoria->podeEditar());
}

} // namespace

// Needs no account or team: the card is laid out in a bare window, and the window's width decides
// where its action goes.
TEST(CartaoDeSecao, BelowSixHundredOfWindowWidthTheActionTakesALineUnderTheTitle) {
    tema::aplicar(tema::Modo::claro, 1.0);
    // The order crosses the limit several times in both directions, so the card must be able to go
    // back to the wide form and not only leave it. 599 and 600 pin the exact border: below 600 the
    // action is underneath, from 600 on it is beside the title.
    const struct {
        int largura;
        bool embaixo;
    } casos[] = {{599, true}, {600, false}, {900, false}, {360, true}, {640, false}};
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* acao = new QPushButton(u"Convidar"_s);
    auto* cartao = new CartaoDeSecao(u"grupos"_s, u"Membros"_s, u"Quem está na equipe"_s, false, acao);
    l->addWidget(cartao);
    l->addStretch(1);
    janela.show();
    for (const auto& c : casos) {
        janela.resize(c.largura, 400);
        // One layout change can ask for another, so a few passes let the positions settle before
        // they are measured.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QLabel* titulo = cartao->findChild<QLabel*>(u"cartao-titulo"_s);
        // Title and action may have different parents, so both are mapped to the card's
        // coordinates; otherwise their edges could not be compared.
        const QRect t(titulo->mapTo(cartao, QPoint(0, 0)), titulo->size());
        const QRect a(acao->mapTo(cartao, QPoint(0, 0)), acao->size());
        EXPECT_EQ(cartao->acaoEmbaixo(), c.embaixo) << c.largura;
        if (c.embaixo) {
            EXPECT_GT(a.top(), t.bottom()) << c.largura << ": under the header";
            // The left edge is a fixed 60 from the card at both 599 and 360, so it does not depend
            // on the width.
            EXPECT_EQ(a.left(), 60) << c.largura;
        } else {
            EXPECT_EQ(a.top(), t.top()) << c.largura << ": level with the title";
            EXPECT_GT(a.left(), t.right()) << c.largura << ": at the row's end";
        }
        EXPECT_TRUE(acao->isVisible());
        // One picture for each form: 360 with the action underneath and 640 with it beside the
        // title.
        if (c.largura == 360 || c.largura == 640)
            apoio::salvarCaptura(&janela, u"cartao-de-secao-"_s + QString::number(c.largura));
    }
}
