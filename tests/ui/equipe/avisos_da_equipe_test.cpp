// The team inbox's notices: the banner of an arrival while the window is in front, the
// desktop notification otherwise (its title, body, stable id, the sender's photo and when it
// is dropped), the guarded fetch of that photo over https, and the room screen a tap opens.

#include "ui/equipe/avisos_da_equipe.h"

#include "apoio/caixa_de_teste.h"
#include "apoio/captura.h"
#include "apoio/cliente_tls_de_teste.h"
#include "apoio/janela_de_teste.h"
#include "apoio/retransmissor_tls.h"
#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/equipe_apoio.h"
#include "equipe/foto_do_aviso.h"
#include "equipe/sala_page.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/conversa_entre_pessoas.h"
#include "ui/conversa_entre_pessoas/tiques.h"
#include "ui/conversa_entre_pessoas/vistas_da_conversa.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/sala_da_equipe_tela.h"
#include "ui/mensagem/previa_flutuante.h"
#include "ui/mensagem/texto_rico.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace estado_teste;
using namespace equipe_teste;
using namespace Qt::StringLiterals;

namespace {

// Most cases vary only the room and take the rest from the defaults. The author's id stays kBruno
// whatever name is passed, so a case that changes the name still has Bruno's id. The time is in
// whole seconds, as an arrival carries it, not in milliseconds.
ChegadaNaCaixa chegada(const Json& sala, const QString& autor = u"Bruno"_s, const QString& texto = u"Oi"_s,
                       qint64 quando = 1'700'000'000) {
    ChegadaNaCaixa c;
    c.sala = ConversaDaCaixa{sala};
    c.autor = autor;
    c.autorId = kBruno;
    c.texto = texto;
    c.quando = quando;
    return c;
}

// Encodes a real PNG, a solid red square, instead of made-up bytes, because the photo fetch turns
// away a body that is not an image. The photo tests compare against a second call, so the same
// size has to give the same bytes each time.
QByteArray png(int lado = 8) {
    QImage img(lado, lado, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    // The buffer writes straight into bytes and has to be open for writing before the image is
    // saved; on a closed device nothing would be encoded and an empty array would come back.
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

TEST(AvisoDaEquipe, BannerAndDesktopTitlesFollowTheKindOfRoom) {
    // The rows share one rule: the sender's name is not said twice. A direct room has no context
    // line, since the sender is already the title, and its desktop body is "Oi" without "Bruno: ".
    // The AI room with no name falls back to the sender as desktop title, so its body loses the
    // prefix too, while its context line keeps the team and the separator, "Aurora · ".
    const struct {
        Json sala;
        const char* onde;   // the banner's context line (its title when not empty)
        const char* titulo; // the desktop notification's title
        const char* corpo;  // and body
    } casos[] = {
        {Json{{"id", "g1"}, {"tipo", "grupo"}, {"nome", "Vitrine"}, {"equipe_nome", "Aurora"}}, "Vitrine",
         "Vitrine", "Bruno: Oi"},
        {Json{{"id", "c1"}, {"tipo", "canal"}, {"nome", "geral"}, {"equipe_nome", "Aurora"}},
         "Aurora · geral", "geral", "Bruno: Oi"},
        {Json{{"id", "d1"}, {"tipo", "direta"}, {"nome", "Bruno"}, {"equipe_nome", "Aurora"}}, "", "Bruno",
         "Oi"},
        {Json{{"id", "p1"}, {"tipo", "ia"}, {"nome", "Plano"}, {"pessoal", true}}, "Plano", "Plano",
         "Bruno: Oi"},
        {Json{{"id", "i1"}, {"tipo", "ia"}, {"nome", ""}, {"equipe_nome", "Aurora"}}, "Aurora · ", "Bruno",
         "Oi"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sala.dump());
        const ChegadaNaCaixa a = chegada(c.sala);
        // The context line is checked on its own and again inside the banner as onde, so a banner
        // that built the line in some other way would fail even while the helper stayed right.
        EXPECT_EQ(avisos_da_equipe::linhaDeContexto(a.sala), QString::fromUtf8(c.onde));
        const FaixaPtr f = avisos_da_equipe::faixaDe(a, {});
        EXPECT_EQ(f->chave, a.sala.id()) << "a second arrival in the room replaces the banner";
        EXPECT_EQ(f->autor, u"Bruno"_s);
        EXPECT_EQ(f->onde, QString::fromUtf8(c.onde));
        EXPECT_EQ(f->texto, u"Oi"_s);
        EXPECT_EQ(f->autorId, kBruno);
        EXPECT_EQ(f->vezes, 1);
        EXPECT_FALSE(f->doAppMesmo()) << "not persistent, no tone";
        const AvisoDaChegada d = CaixaDaEquipe::avisoNoDesktop(a);
        EXPECT_EQ(d.titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(d.corpo, QString::fromUtf8(c.corpo));
    }
    // The banner's time is the arrival's seconds in milliseconds; none below 1.
    EXPECT_EQ(avisos_da_equipe::faixaDe(chegada(Json{{"id", "x"}}), {})->quando,
              QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
    EXPECT_FALSE(avisos_da_equipe::faixaDe(chegada(Json{{"id", "x"}}, u"B"_s, u"t"_s, 0), {})->quando);
}

TEST(AvisoDaEquipe, TheNotificationIdIsStableAndWithinItsRange) {
    QSet<int> ids;
    // Made-up room ids: the counter times 7919 in hexadecimal, padded with zeros to 32 characters.
    // For i = 1 that is 1eef after 28 zeros. The ids differ only in their last characters, which
    // is hard on a hash that would not spread close inputs.
    for (int i = 0; i < 4000; ++i) {
        const QString sala = QString::number(i * 7919, 16).rightJustified(32, u'0');
        const int id = CaixaDaEquipe::avisoNoDesktop(chegada(Json{{"id", json::js(sala)}})).id;
        ASSERT_GE(id, 7000) << sala.toStdString();
        ASSERT_LE(id, 8023) << sala.toStdString();
        // The same room with a kind added must keep its id: only the room's id may enter the hash,
        // or a room whose other fields change would get a second notification beside the first.
        EXPECT_EQ(id,
                  CaixaDaEquipe::avisoNoDesktop(chegada(Json{{"id", json::js(sala)}, {"tipo", "canal"}})).id);
        ids.insert(id);
    }
    // 4000 rooms over 1024 ids is about four rooms to an id, so an even hash leaves only some
    // twenty ids unused. The bound of 900 leaves room for chance and still catches a hash that
    // bunches up. Two rooms sharing an id is therefore expected, not an error.
    EXPECT_GT(ids.size(), 900) << "the rooms spread over the 1024 ids";
    // A fixed hash, not one seeded per process: the FNV-1a of the id's bytes.
    quint32 h = 2166136261u;
    // The hash is worked out here independently. The xor comes before the multiplication, which is
    // what tells FNV-1a from FNV-1; the cast to quint8 keeps a char above 127 from being
    // sign-extended, and the 32-bit product wraps by design.
    for (const char c : QByteArray("5a1a0000000000000000000000000001")) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    // The remainder is between 0 and 1023, which gives the 7000 to 8023 range checked above.
    // Changing the base or the modulus moves the ids of all rooms.
    EXPECT_EQ(CaixaDaEquipe::avisoNoDesktop(chegada(Json{{"id", "5a1a0000000000000000000000000001"}})).id,
              7000 + int(h % 1024));
}

// ---- Against the stand-in

// An inbox of the case's own on a host that records its notifications, its photos and the
// taps that show the main window.
class AvisosNoDesktop : public NaContaDaEquipe {
public:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        aurora = equipeDaAnaEDoBruno(u"Aurora"_s);
        geral = conta.equipes.criarSala(aurora, Json{{"tipo", "canal"}, {"nome", "geral"}}, kAna);
        // This message is in the room before the inbox loads, so the first load meets something
        // that is not an arrival; the test below expects the first notification to be the later
        // message.
        conta.equipes.mensagemNaSala(geral, kBruno, u"Bom dia"_s);
        // The photo's answer can be held: while segurarFoto exists, the coroutine waits for its
        // name to change, otherwise it answers at once. A coroutine lambda reads its captures from
        // the lambda object, so buscarFoto must not be replaced while a fetch is waiting.
        anfitriao.buscarFoto = [this](QString) -> QCoro::Task<std::optional<QByteArray>> {
            if (segurarFoto) co_await qCoro(segurarFoto.get(), &QObject::objectNameChanged);
            co_return QByteArray("bytes-da-foto");
        };
    }
    void TearDown() override {
        segurarFoto.reset();
        girar();
        // Its waits end before it goes.
        _caixa.dispose();
        girar();
        NaContaDaEquipe::TearDown();
    }
    CaixaDaEquipe& caixa() { return _caixa; }
    // Signs in, connects, waits for the first load and only then puts the app in the background.
    // The state is handed to the inbox directly because the focus of a real window is not
    // something a test run can count on.
    void comecarAoFundo(const QString& quem) {
        entrar(quem);
        caixa().ligar();
        ate([this] { return caixa().carregada(); });
        caixa()._aoMudarEstadoDoApp(Qt::ApplicationInactive);
    }

    QString aurora, geral;
    // Declaration order matters from here down: the two references bind to lists inside anfitriao,
    // and the inbox is built on it, so the host has to be constructed before them and destroyed
    // after them.
    apoio::AnfitriaoDaCaixaDeTeste anfitriao;
    QList<apoio::AnfitriaoDaCaixaDeTeste::Notificada>& notificadas = anfitriao.notificadas;
    QStringList& fotosPedidas = anfitriao.fotosPedidas;
    std::unique_ptr<QObject> segurarFoto;
    CaixaDaEquipe _caixa{anfitriao};
};

TEST_F(AvisosNoDesktop, AnArrivalInTheBackgroundIsOneNotificationWithTheSendersPhoto) {
    conta.titulares[1].foto = u"/zu/equipe/foto/bruno.png"_s;
    comecarAoFundo(kAna);
    QStringList abertas;
    // A reference, so the checks further down read the live count of taps and not the value it had
    // here.
    const int& tocadas = anfitriao.toques;
    QObject::connect(&caixa(), &CaixaDaEquipe::avisoTocado, &caixa(),
                     [&](const ChegadaNaCaixa& c) { abertas << c.sala.id(); });
    conta.equipes.mensagemNaSala(geral, kBruno, u"Reunião às **10h**"_s);
    ate([&] { return notificadas.size() == 1; });
    // A reference into the list, kept until the end of the test because its callback is run twice.
    // It holds only while nothing is added to or cleared from notificadas.
    const apoio::AnfitriaoDaCaixaDeTeste::Notificada& n = notificadas[0];
    EXPECT_EQ(n.titulo, u"geral"_s) << "the room's name alone, without the team's";
    // The asterisks of the bold text are gone: a desktop notification shows plain text, so the
    // message's formatting is taken out before the sender's name is put in front.
    EXPECT_EQ(n.texto, u"Bruno: Reunião às 10h"_s);
    EXPECT_EQ(n.id, Notificacoes::idDaSala(geral));
    ASSERT_TRUE(n.remetente);
    EXPECT_EQ(n.remetente->nome, u"Bruno"_s);
    // The sender's key joins the person's id and the photo's path, so the same person with a new
    // photo has a different key and anything kept under the old one is not taken for it.
    EXPECT_EQ(n.remetente->chave, kBruno + u":/zu/equipe/foto/bruno.png"_s);
    EXPECT_EQ(n.remetente->foto, QByteArray("bytes-da-foto"));
    EXPECT_EQ(fotosPedidas, QStringList{u"/zu/equipe/foto/bruno.png"_s});
    // A tap shows the window and opens the room, for the same account only.
    n.aoTocar();
    EXPECT_EQ(tocadas, 1);
    EXPECT_EQ(abertas, QStringList{geral});
    // The callback kept from Ana's session is run again with Carla signed in. Waiting for Carla's
    // inbox to load first makes sure the tap is refused because of the account and not because
    // nothing is ready yet.
    entrar(kCarla);
    ate([this] { return caixa().carregada(); });
    n.aoTocar();
    EXPECT_EQ(tocadas, 1) << "another account: the old notification does nothing";
    EXPECT_EQ(abertas.size(), 1);
}

TEST_F(AvisosNoDesktop, DroppedWhenTheAccountChangesOrTheWindowComesForwardDuringThePhoto) {
    conta.titulares[1].foto = u"/zu/equipe/foto/bruno.png"_s;
    // Each entretanto runs in the gap between asking for the photo and getting it. The first case
    // changes nothing and must notify; without it, the zeros of the others could just as well come
    // from a fetch that never finished.
    const struct {
        const char* nome;
        std::function<void(AvisosNoDesktop&)> entretanto;
        int notificadas;
    } casos[] = {
        {"nothing changes", [](AvisosNoDesktop&) {}, 1},
        {"the window comes forward",
         [](AvisosNoDesktop& t) { t.caixa()._aoMudarEstadoDoApp(Qt::ApplicationActive); }, 0},
        {"the inbox restarts", [](AvisosNoDesktop& t) { t.caixa()._reiniciar(); }, 0},
        {"signed out", [](AvisosNoDesktop& t) { t.sair(); }, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        notificadas.clear();
        fotosPedidas.clear();
        comecarAoFundo(kAna);
        // The gate must exist before the message is sent. Created later, the fetch would already
        // have answered and there would be no gap in which to change anything.
        segurarFoto = std::make_unique<QObject>();
        conta.equipes.mensagemNaSala(geral, kBruno, QString::fromUtf8(c.nome));
        // One photo asked for means the arrival has passed the checks made at the start and is now
        // waiting on the gate, so whatever happens next can only be caught by a check made after
        // the photo.
        ate([&] { return fotosPedidas.size() == 1; });
        c.entretanto(*this);
        // Qt emits objectNameChanged only when the name really changes; the object is new in each
        // round, with an empty name, so this always releases the fetch. The events are then run
        // before the object is destroyed, so the coroutine goes on while it still exists.
        segurarFoto->setObjectName(u"solta"_s);
        girar();
        segurarFoto.reset();
        EXPECT_EQ(notificadas.size(), c.notificadas);
        sair();
        girar();
    }
}

// ---- The photo of a notification

class FotoDoAviso : public NaContaDaEquipe {
public:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        tls = std::make_unique<apoio::RetransmissorTls>(conta.servidor.porta());
        anterior = apoio::ClienteTlsDeTeste::instalar(tls->porta());
        EquipeApi::esquecer();
        mudarPerfil(0, [](ProviderProfile& p) { p.baseUrl = apoio::ClienteTlsDeTeste::endereco(u"/v1"_s); });
        conta.equipes.fotos.insert(u"ana.png"_s, png());
        entrar(kAna);
    }
    void TearDown() override {
        transport::clienteHttp() = anterior;
        EquipeApi::esquecer();
        tls.reset();
        NaContaDaEquipe::TearDown();
    }
    std::unique_ptr<apoio::RetransmissorTls> tls;
    transport::FabricaDeClientes anterior;
};

TEST_F(FotoDoAviso, FetchedOverHttpsWithTheKeyWithinItsCap) {
    // The query is part of what is tested: v=3 must reach the server as a query and not be dropped
    // or taken for part of the file's name.
    const std::optional<QByteArray> foto =
        aguardar(foto_do_aviso::fotoDaEquipeParaAviso(u"/zu/equipe/foto/ana.png?v=3"_s));
    ASSERT_TRUE(foto);
    EXPECT_EQ(*foto, png());
    const QList<apoio::PedidoGravado> pedidos = pedidosEm(u"/foto/ana.png"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].cabecalho("authorization"), "Bearer chave-ana");
    EXPECT_EQ(pedidos[0].consulta, u"v=3"_s);
}

TEST_F(FotoDoAviso, RefusedByItsRulesBeforeAnythingIsSent) {
    // The paths break different rules: a second parameter beside v, a parameter other than v, a
    // parent segment, two dots inside a name, a full address, an address without a scheme, a
    // fragment, a path that does not begin with a slash, and a path outside the photos. The photo
    // ana.png does exist, so a refusal cannot be mistaken for a photo not found.
    const char* caminhos[] = {
        "/zu/equipe/foto/ana.png?v=1&x=2",
        "/zu/equipe/foto/ana.png?w=1",
        "/zu/equipe/foto/../acesso",
        "/zu/equipe/foto/a..png",
        "https://outro.example/zu/equipe/foto/ana.png",
        "//outro.example/zu/equipe/foto/ana.png",
        "/zu/equipe/foto/ana.png#x",
        "@outro.example/x",
        "/zu/equipe/acesso",
    };
    for (const char* c : caminhos) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(aguardar(foto_do_aviso::fotoDaEquipeParaAviso(QString::fromUtf8(c))));
    }
    EXPECT_TRUE(conta.servidor.pedidosEm(u"/v1/zu/equipe/foto/ana.png"_s).isEmpty());
    // A base over plain http, even to this machine, never gets the key for a notification.
    mudarPerfil(0, [this](ProviderProfile& p) { p.baseUrl = conta.base(); });
    EquipeApi::esquecer();
    entrar(kAna);
    // The path is well formed and its photo exists; what differs from the fetch that succeeded is
    // the base, now http. The refusal therefore comes from the scheme, and the empty list of
    // requests shows that it comes before anything is sent.
    EXPECT_FALSE(aguardar(foto_do_aviso::fotoDaEquipeParaAviso(u"/zu/equipe/foto/ana.png"_s)));
    EXPECT_TRUE(conta.servidor.pedidosEm(u"/v1/zu/equipe/foto/ana.png"_s).isEmpty());
}

TEST_F(FotoDoAviso, TooBigDeclaredOrGrowingPastTheCapOrNotAnImageGivesNone) {
    // A valid PNG filled with zeros up to exactly kTeto bytes: data after the end of the image
    // does not stop it from being read, so size alone decides. The cap is inclusive, this body
    // passes and passou, one byte longer, does not.
    const QByteArray noLimite = png() + QByteArray(foto_do_aviso::kTeto - png().size(), '\0');
    const QByteArray passou = noLimite + 'x';
    const struct {
        const char* nome;
        apoio::Roteiro roteiro;
        bool foto;
    } casos[] = {
        {"exactly the cap",
         [&] {
             apoio::Roteiro r;
             r.tipo = "image/png";
             r.corpo = noLimite;
             return r;
         }(),
         true},
        {"declared past the cap",
         [&] {
             apoio::Roteiro r;
             r.tipo = "image/png";
             r.corpo = passou;
             return r;
         }(),
         false},
        {"streamed past the cap",
         [&] {
             apoio::Roteiro r;
             r.tipo = "image/png";
             // The body goes out in pieces of 16'384 bytes, the last one shorter because mid stops
             // at the end of the array. The limit has to be applied while the pieces arrive, not
             // only to a length given beforehand.
             for (qsizetype i = 0; i < passou.size(); i += 16'384)
                 r.pedacos.append(apoio::Pedaco{0, passou.mid(i, 16'384)});
             return r;
         }(),
         false},
        {"not an image",
         [&] {
             apoio::Roteiro r;
             r.tipo = "image/png";
             // The declared type still says image/png; the bytes are what has to be recognised as
             // an image, as when a login page comes back in place of the photo.
             r.corpo = "<html>login</html>";
             return r;
         }(),
         false},
        {"a redirect",
         [&] {
             apoio::Roteiro r;
             r.status = 302;
             // The redirect points to a photo that exists and would be accepted, so getting none
             // can only mean that the redirect was not followed.
             r.cabecalhos = {{"location", "/v1/zu/equipe/foto/ana.png"}};
             return r;
         }(),
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        conta.servidor.roteirizar("GET", u"/v1/zu/equipe/foto/outra.png"_s, c.roteiro);
        const std::optional<QByteArray> foto =
            aguardar(foto_do_aviso::fotoDaEquipeParaAviso(u"/zu/equipe/foto/outra.png"_s));
        EXPECT_EQ(foto.has_value(), c.foto);
    }
}

// ---- A banner's tap opens the room's screen

class SalaPeloAviso : public NaContaDaEquipe {
public:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        aurora = equipeDaAnaEDoBruno(u"Aurora"_s);
        geral = conta.equipes.criarSala(aurora, Json{{"tipo", "canal"}, {"nome", "geral"}}, kAna);
        // Two messages from Bruno with one of Ana's between them. The test adds a third from Bruno
        // and then expects four items and three unread, since Ana's own message does not count.
        conta.equipes.mensagemNaSala(geral, kBruno, u"Bom dia! A vitrine nova sobe na quarta."_s);
        conta.equipes.mensagemNaSala(geral, kAna, u"Combinado, separo as fotos até terça."_s);
        conta.equipes.mensagemNaSala(geral, kBruno, u"Veja https://exemplo.com/vitrine."_s);
        // The top banners are shared by the process, so they are made anew here and again in
        // TearDown; a banner left by another test would otherwise be the first one found.
        apoio::refazerFaixasDoTopo();
    }
    void TearDown() override {
        navegador.reset();
        apoio::refazerFaixasDoTopo();
        NaContaDaEquipe::TearDown();
    }
    // The application's own inbox, not a private one as in AvisosNoDesktop: the banner and the
    // room screen must both work on the same inbox.
    static CaixaDaEquipe& caixa() { return servicos::caixaDaEquipe(); }
    QString aurora, geral;
    std::unique_ptr<Navegador> navegador;
};

TEST_F(SalaPeloAviso, ATappedBannerOpensTheRoomWhereTheReplyIsWrittenAndSent) {
    Idioma::aplicar(u"pt"_s);
    navegador = std::make_unique<Navegador>();
    navegador->definirInicio(new QWidget);
    navegador->resize(720, 560);
    navegador->show();
    entrar(kAna);
    // The callback below stays with the shared inbox after this test's window is gone. A QPointer
    // turns null when the window is destroyed, where a plain pointer would dangle.
    QPointer<QWidget> janela(navegador.get());
    avisos_da_equipe::ligarCaixaDaEquipe(
        caixa(), [] { return static_cast<QWidget*>(nullptr); },
        [janela](const ChegadaNaCaixa& c) {
            aguardar(equipe_page::abrirSalaDaEquipe(janela, c.sala.id(), c.sala.equipeId(), caixa()));
        });
    // The load has to be complete before the next message is sent, so that it counts as an arrival
    // and raises a banner instead of being part of what was already there.
    ate([] { return servicos::caixaDaEquipe().carregada(); });
    conta.equipes.mensagemNaSala(geral, kBruno, u"Alguém revisa o texto da vitrine?"_s);
    ate([] { return !servicos_ui::faixasDoTopo().faixas().isEmpty(); });
    const FaixaPtr faixa = servicos_ui::faixasDoTopo().faixas().first();
    EXPECT_EQ(faixa->onde, u"Aurora · geral"_s);
    EXPECT_EQ(faixa->texto, u"Alguém revisa o texto da vitrine?"_s);
    faixa->aoTocar();

    SalaDaEquipeTela* tela = nullptr;
    // The screen is looked up again on each pass because it does not exist right after the tap;
    // finding it is not enough either, its messages must have loaded before the items are read.
    ate([&] {
        tela = navegador->findChild<SalaDaEquipeTela*>();
        return tela && tela->estado().carregada();
    });
    EXPECT_EQ(caixa().salaAberta, geral);
    // Bruno's three messages are unread for Ana: the divider goes above the first of them.
    const QList<ItemDaConversa> itens = tela->conversa()->itens();
    ASSERT_EQ(itens.size(), 4);
    // Items run from oldest to newest, so itens[0] is Bruno's first message. The divider is
    // searched for inside that message's row, which checks its place as well as its existence.
    QWidget* primeiraNaoLida = tela->conversa()->linha(itens[0].mensagemId);
    ASSERT_TRUE(primeiraNaoLida);
    auto* divisor = primeiraNaoLida->findChild<SeparadorDaConversa*>(u"conversa-nao-lidas"_s);
    ASSERT_TRUE(divisor);
    EXPECT_EQ(divisor->rotulo(), u"3 mensagens não lidas"_s);
    EXPECT_EQ(tela->findChildren<SeparadorDaConversa*>(u"conversa-nao-lidas"_s).size(), 1);
    EXPECT_EQ(primeiraNaoLida->findChild<QLabel*>(u"conversa-autor"_s)->text(), u"Bruno"_s);
    EXPECT_EQ(itens[3].autorId, kBruno);
    auto* ultima = tela->conversa()->linha(itens[3].mensagemId)->findChild<TextoDaConversa*>();
    ASSERT_TRUE(ultima);
    EXPECT_EQ(ultima->texto()->texto()->textoSimples(), u"Alguém revisa o texto da vitrine?"_s);
    EXPECT_EQ(tela->findChild<QLabel*>(u"sala-titulo"_s)->text(), u"# geral"_s);
    // A room's name is typed by people: as plain text, a name that contains markup shows as
    // written and is not interpreted by the label.
    EXPECT_EQ(tela->findChild<QLabel*>(u"sala-titulo"_s)->textFormat(), Qt::PlainText);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        apoio::salvarCaptura(navegador.get(),
                             escuro ? u"sala-da-equipe-escuro"_s : u"sala-da-equipe-claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    QTest::keyClicks(tela->entrada(), u"Eu reviso agora."_s);
    QTest::keyClick(tela->entrada(), Qt::Key_Return);
    // The entry empties as soon as Return is pressed, before the server has answered; the wait
    // that follows is for the server's copy, the one whose local() is false.
    EXPECT_TRUE(tela->entrada()->toPlainText().isEmpty());
    ate([&] {
        const QList<MensagemDaSala> m = tela->estado().mensagensNaTela();
        return !m.isEmpty() && m.last().texto() == u"Eu reviso agora." && !m.last().local();
    });
    EXPECT_EQ(conta.equipes.mensagensDe(geral).last().value("autor_id", ""), kAna.toStdString());
    EXPECT_EQ(tela->conversa()->itens().size(), 5) << "the placeholder gave its place to the server's copy";
    const QString minha = tela->conversa()->itens().last().mensagemId;
    EXPECT_FALSE(minha.startsWith(u"local-"_s));
    EXPECT_NE(tela->conversa()->linha(minha)->findChild<Tique*>(), nullptr)
        << "Ana's own message has its tick";

    // Bruno is taken out... of nothing: Ana's own room is deleted under her.
    conta.equipes.salas.remove(geral);
    // The room is removed before this call, so whatever the screen asks for next already finds it
    // missing. In the other order it could read the room once more and keep its access.
    conta.equipes.mudou();
    ate([&] { return tela->estado().semAcesso(); });
    EXPECT_FALSE(tela->entrada()->isEnabled());
    EXPECT_EQ(tela->findChild<QLabel*>(u"equipe-sala-sem-acesso"_s)->text(),
              u"Você não está mais nesta conversa."_s);
    // Visibility is asked relative to the screen: the answer is whether the notice would show when
    // the screen does, whatever the state of the window around it.
    EXPECT_TRUE(tela->findChild<QLabel*>(u"equipe-sala-sem-acesso"_s)->isVisibleTo(tela));
    EXPECT_FALSE(tela->findChild<QWidget*>(u"equipe-sala-acoes"_s)->isVisibleTo(tela));
    apoio::salvarCaptura(navegador.get(), u"sala-da-equipe-sem-acesso"_s);
}

} // namespace
