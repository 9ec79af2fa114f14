// The team room screen against the account-server stand-in: the header's texts and buttons,
// the members list that follows the room, the side panel by the body's width, the attachment
// strip and the mention suggestions, the message menu's delete that asks first, and the
// no-access view; each screen saved light and dark.

#include "ui/equipe/sala_da_equipe_tela.h"

#include "apoio/captura.h"
#include "apoio/puxar.h"
#include "core/app_state/servicos.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/equipe_apoio.h"
#include "equipe/sala_page.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/puxar_para_atualizar.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/conversa_entre_pessoas.h"
#include "ui/equipe/lido_por.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace estado_teste;
using namespace equipe_teste;
using namespace Qt::StringLiterals;

namespace {

// Paints one solid colour into a 300 by 200 picture, writes it as PNG to memory and hands it on as
// base64. A second colour gives different bytes of the same size, so a test can queue two distinct
// pictures.
QString pngBase64(QColor cor = QColor(0x2563EB)) {
    QImage img(300, 200, QImage::Format_ARGB32);
    img.fill(cor);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

class TelaDaSala : public NaContaDaEquipe {
public:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        // Portuguese is set here because the tests compare the visible texts word for word.
        Idioma::aplicar(u"pt"_s);
        aurora = equipeDaAnaEDoBruno(u"Aurora"_s);
        // The stored name already carries two hash marks. The header test expects "# geral", so
        // the marks must not pile up on screen.
        geral = conta.equipes.criarSala(
            aurora, Json{{"tipo", "canal"}, {"nome", "# #geral"}, {"descricao", "Avisos"}}, kAna);
        // Bruno writes first and Ana last. The delete test takes the last message and needs it to
        // be Ana's own.
        conta.equipes.mensagemNaSala(geral, kBruno, u"Bom dia! A vitrine nova sobe na quarta."_s);
        conta.equipes.mensagemNaSala(geral, kAna, u"Combinado, separo as fotos até terça."_s);
        // This value is reached through a static call and outlives a single test, so it is emptied
        // before each one.
        SalaPage::pedidoDeDados().reset();
    }
    void TearDown() override {
        // The hooks are static as well, and the panel test's hook refers to local variables of
        // that test. They are cleared before the window is destroyed.
        SalaDaEquipeTela::definirGanchos({});
        // The window and its screens go before the base fixture is torn down, because the screen
        // was built on the services of that account.
        navegador.reset();
        NaContaDaEquipe::TearDown();
    }
    // Pushes the room over an empty start page and returns only when its first load is done, so
    // callers can read messages at once. Someone must be signed in by then. The default width of
    // 720 is below the 859 at which the panel test finds no room for a side panel, so that test
    // asks for 1000.
    SalaDaEquipeTela* abrir(const QString& sala, QSize tamanho = {720, 560}) {
        navegador = std::make_unique<Navegador>();
        navegador->definirInicio(new QWidget);
        navegador->resize(tamanho);
        navegador->show();
        auto* tela = new SalaDaEquipeTela(sala, aurora, servicos::caixaDaEquipe());
        navegador->empurrar(tela);
        ate([&] { return tela->estado().carregada(); });
        girar();
        return tela;
    }
    // Saves the window once per theme, with "-claro" or "-escuro" added to the name. The loop
    // turns after each theme change so that the widgets are redrawn before the picture is taken.
    // The theme is shared by the whole program, hence the return to light at the end.
    void capturar(const QString& nome) {
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            girar();
            apoio::salvarCaptura(navegador.get(), nome + (escuro ? u"-escuro"_s : u"-claro"_s));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
        girar();
    }
    // Gives null when no descendant has both the type and the name, which the tests use to tell
    // that something is not drawn.
    template <typename T> static T* filho(QWidget* w, const QString& nome) { return w->findChild<T*>(nome); }

    QString aurora, geral;
    std::unique_ptr<Navegador> navegador;
};

TEST_F(TelaDaSala, TheChannelHeaderShowsItsTitleInfoLineAndTheMembersWhoStayUpToDate) {
    entrar(kAna);
    SalaDaEquipeTela* tela = abrir(geral);
    EXPECT_EQ(filho<QLabel>(tela, u"sala-titulo"_s)->text(), u"# geral"_s);
    EXPECT_EQ(filho<QLabel>(tela, u"equipe-sala-subtitulo"_s)->text(), u"2 Membros · Avisos"_s);
    EXPECT_TRUE(filho<QToolButton>(tela, u"equipe-canal-membros"_s)->isVisibleTo(tela));
    EXPECT_TRUE(filho<QToolButton>(tela, u"equipe-sala-acoes"_s)->isVisibleTo(tela));
    EXPECT_EQ(filho<QLabel>(tela, u"equipe-sala-tipo"_s)->text(), u"Equipe"_s);
    EXPECT_EQ(tela->conversa()->objectName(), u"sala-linha-"_s + geral);
    capturar(u"sala-canal"_s);

    // Bruno types: the second line says so, in the primary colour.
    conta.equipes.presenca[geral] =
        Json{{kBruno.toStdString(), Json{{"digitando", true},
                                         {"estado", "digitando"},
                                         {"nome", "Bruno Lima"},
                                         {"ate_ms", relogio::agoraMs() + 6'000}}}};
    conta.equipes.mudou();
    ate([&] { return filho<QLabel>(tela, u"equipe-sala-subtitulo"_s)->text() == u"Bruno digitando…"_s; });
    EXPECT_FALSE(filho<QLabel>(tela, u"equipe-sala-subtitulo"_s)->styleSheet().isEmpty());

    // The members list shows both, and loses Bruno when the owner takes him out.
    QWidget* membros = tela->vistaDosMembros();
    EXPECT_NE(filho<QWidget>(membros, u"equipe-membro-da-sala-"_s + kBruno), nullptr);
    EXPECT_NE(filho<QWidget>(membros, u"equipe-membro-da-sala-"_s + kAna), nullptr);
    Json* equipe = conta.equipes.equipe(aurora);
    ASSERT_NE(equipe, nullptr);
    Json fica = Json::array();
    for (const Json& m : (*equipe)["membros"])
        if (json::qs(m["user_id"]) == kAna) fica.push_back(m);
    (*equipe)["membros"] = fica;
    (*conta.equipes.sala(geral))["seq"] = conta.equipes.seq + 1;
    conta.equipes.mudou();
    ate([&] { return filho<QWidget>(membros, u"equipe-membro-da-sala-"_s + kBruno) == nullptr; });
    EXPECT_NE(filho<QWidget>(membros, u"equipe-membro-da-sala-"_s + kAna), nullptr);
    EXPECT_EQ(filho<QLabel>(membros, u"equipe-membros-titulo"_s)->text(), u"1 Membros"_s);
    // The members view was handed to the test, which frees it while the screen and its state still
    // exist.
    delete membros;
}

TEST_F(TelaDaSala, TheSidePanelTakesItsWidthFromTheBodyAndHidesWhenItDoesNotFit) {
    // A plain button takes the place of the real panel, and the hook counts how often it is asked
    // for one. That count tells a panel that was only moved or hidden from one that was built
    // again.
    SalaDaEquipeTela::Ganchos g;
    int feitos = 0;
    g.painelDeDados = [&](Json sala, MidiasDaConversa, std::function<void()> aoFechar, std::function<void()>,
                          std::function<void()>) -> QWidget* {
        ++feitos;
        auto* b = new QPushButton(json::qs(sala["nome"]));
        QObject::connect(b, &QPushButton::clicked, b, aoFechar);
        return b;
    };
    // Set before abrir(), so the screen finds the hook from its first drawing on.
    SalaDaEquipeTela::definirGanchos(g);
    entrar(kAna);
    SalaDaEquipeTela* tela = abrir(geral, {1000, 640});
    EXPECT_EQ(tela->larguraDoPainel(), 0) << "closed until asked for";
    QTest::mouseClick(filho<QPushButton>(tela, u"equipe-sala-perfil"_s), Qt::LeftButton);
    EXPECT_TRUE(tela->painelAberto());
    // The count after opening is kept as the base for later comparisons, so the test does not
    // depend on opening building the panel exactly once.
    const int feitosAoAbrir = feitos;
    EXPECT_GE(feitosAoAbrir, 1);
    // At 1000 the panel takes 34 percent of the body. The same share would be 306 at 900 and 442
    // at 1300, yet 320 and 400 are expected, so the width is not a plain share. At 859 nothing is
    // shown, and the last row repeats the first to prove that the panel comes back.
    const struct {
        int largura;
        int painel;
    } casos[] = {{1000, 340}, {900, 320}, {1300, 400}, {859, 0}, {1000, 340}};
    for (const auto& c : casos) {
        navegador->resize(c.largura, 640);
        girar();
        ASSERT_EQ(tela->width(), c.largura) << "the body is the whole screen";
        EXPECT_EQ(tela->larguraDoPainel(), c.painel) << c.largura;
    }
    EXPECT_TRUE(tela->painelAberto()) << "an open panel that did not fit stays open";
    EXPECT_EQ(feitos, feitosAoAbrir) << "a change of width only places the same panel";
    // Both lookups must find the same widget: what carries the room's panel name is the button
    // made by the hook.
    EXPECT_EQ(tela->findChild<QWidget*>(u"painel-"_s + geral),
              tela->findChild<QPushButton*>(u"painel-"_s + geral));

    // A message moves the room's unread count, last message and activity, none of which the
    // panel shows: the same panel stays (and keeps its scroll). A new description is drawn anew.
    const auto chegou = [&](const std::function<void(Json&)>& mudanca,
                            const std::function<bool(const Json&)>& visto) {
        // Changes the room, moves its seq, announces it and waits until the screen's own copy
        // passes the check. Counting panels before the change has arrived would prove nothing.
        mudanca(*conta.equipes.sala(geral));
        (*conta.equipes.sala(geral))["seq"] = conta.equipes.seq + 1;
        conta.equipes.mudou();
        ate([&] { return visto(tela->estado().sala()); });
        girar();
    };
    conta.equipes.mensagemNaSala(geral, kBruno, u"Chegou a arte final."_s);
    // The message itself is the change here, so the function that edits the room does nothing.
    chegou([](Json&) {},
           [](const Json& sala) {
               return json::qs(sala.value("ultima", Json::object()).value("texto", Json(""))) ==
                      u"Chegou a arte final.";
           });
    EXPECT_EQ(feitos, feitosAoAbrir) << "a message in the room keeps the panel";
    chegou([](Json& sala) { sala["descricao"] = "Novidades"; },
           [](const Json& sala) { return json::qs(sala.value("descricao", Json(""))) == u"Novidades"; });
    EXPECT_EQ(feitos, feitosAoAbrir + 1) << "what the panel shows changed";
    capturar(u"sala-com-painel"_s);
    QTest::mouseClick(filho<QPushButton>(tela, u"equipe-sala-perfil"_s), Qt::LeftButton);
    EXPECT_FALSE(tela->painelAberto());
    EXPECT_EQ(tela->larguraDoPainel(), 0);
}

TEST_F(TelaDaSala, QueuedAttachmentsShowTheirChipsAndAMentionIsPickedFromTheSuggestions) {
    entrar(kAna);
    SalaDaEquipeTela* tela = abrir(geral);
    SalaPage& s = tela->estado();
    // The names are given by hand so that the suggestions have something to match: "br" fits Bruno
    // Lima and not Ana Souza.
    s.definirMembrosDaEquipe({Json{{"user_id", json::js(kAna)}, {"nome", "Ana Souza"}},
                              Json{{"user_id", json::js(kBruno)}, {"nome", "Bruno Lima"}}});
    aguardar(s.adicionarArquivo({QString(), QByteArray::fromBase64(pngBase64().toLatin1())}));
    // These bytes are no picture, but they are queued all the same, which brings up the icon
    // instead of a thumbnail.
    aguardar(s.adicionarArquivo({QString(), QByteArray("nao e imagem")}));
    girar();
    QWidget* faixa = filho<QWidget>(tela, u"equipe-sala-anexos"_s);
    ASSERT_TRUE(faixa->isVisibleTo(tela));
    // Decoded off the interface thread.
    ate([&] { return faixa->findChild<QLabel*>(u"equipe-anexo-miniatura"_s) != nullptr; });
    EXPECT_NE(filho<QLabel>(faixa, u"equipe-anexo-miniatura"_s), nullptr)
        << "a real image shows its thumbnail";
    EXPECT_NE(filho<QLabel>(faixa, u"equipe-anexo-icone-imagem"_s), nullptr)
        << "bytes called an image that cannot be drawn show the image icon";
    // A failed attempt counts as well: one thumbnail and one icon make two decodings.
    ate([&] { return tela->miniaturasDecodificadasParaTeste() == 2; });
    // A third picture: only it is decoded, the two queued before keep what they showed.
    aguardar(s.adicionarArquivo({QString(), QByteArray::fromBase64(pngBase64(QColor(0x0D9488)).toLatin1())}));
    // The strip is drawn again once the third is decoded; the chips it replaced go at the next
    // turn of the loop.
    ate([&] {
        // Three decodings in all means two plus one. Decoding the whole strip again would have
        // made it five.
        return tela->miniaturasDecodificadasParaTeste() == 3 &&
               faixa->findChildren<QLabel*>(u"equipe-anexo-miniatura"_s).size() == 2 &&
               faixa->findChildren<QLabel*>(u"equipe-anexo-icone-imagem"_s).size() == 1;
    });
    girar();
    EXPECT_EQ(faixa->findChildren<QLabel*>(u"equipe-anexo-miniatura"_s).size(), 2);
    EXPECT_EQ(tela->miniaturasDecodificadasParaTeste(), 3);
    EXPECT_EQ(faixa->findChildren<QLabel*>(u"equipe-anexo-icone-imagem"_s).size(), 1);
    // One of the three chips goes here; the loop at the end of the test removes the other two.
    faixa->findChildren<QToolButton*>(u"equipe-anexo-tirar"_s).last()->click();
    girar();

    QPlainTextEdit* campo = tela->entrada();
    campo->setFocus();
    // Typed key by key, so the field sees the "@" and the letters arrive as it would from a
    // person.
    QTest::keyClicks(campo, u"Oi @br"_s);
    auto* sugestoes = filho<QListWidget>(tela, u"equipe-sugestoes-mencao"_s);
    ate([&] { return sugestoes->isVisibleTo(tela) && sugestoes->count() == 1; });
    EXPECT_EQ(sugestoes->item(0)->text(), u"Bruno Lima"_s);
    capturar(u"sala-compositor"_s);
    // An item view takes its mouse events on the viewport, and the rectangle of the item is given
    // in viewport coordinates.
    QTest::mouseClick(sugestoes->viewport(), Qt::LeftButton, {},
                      sugestoes->visualItemRect(sugestoes->item(0)).center());
    // The typed "@br" is replaced by the first name and a space, while the person's id is kept
    // apart in mencoes().
    EXPECT_EQ(campo->toPlainText(), u"Oi @Bruno "_s);
    EXPECT_EQ(s.mencoes(), QStringList{kBruno});
    girar();
    EXPECT_FALSE(sugestoes->isVisibleTo(tela));

    // "a@b" is an address, not a mention.
    campo->clear();
    QTest::keyClicks(campo, u"a@b"_s);
    girar();
    EXPECT_FALSE(sugestoes->isVisibleTo(tela));

    // Deleting the chips empties the strip.
    while (QToolButton* tirar = faixa->findChild<QToolButton*>(u"equipe-anexo-tirar"_s)) {
        // The button is looked up again on each pass and the loop turns after each click, since
        // removing a chip redraws the strip and the replaced chips are deleted only then.
        tirar->click();
        girar();
    }
    EXPECT_TRUE(s.anexosNaFila().isEmpty());
    EXPECT_FALSE(faixa->isVisibleTo(tela));
}

TEST_F(TelaDaSala, PastedImagesAndFilesJoinTheAttachmentsAndPastedTextGoesInTheField) {
    entrar(kAna);
    SalaDaEquipeTela* tela = abrir(geral);
    SalaPage& s = tela->estado();
    QTemporaryDir pasta;
    // Markup and an ampersand in the name check that it is kept letter by letter.
    const QString nota = pasta.filePath(u"<b>nota & cia.txt"_s);
    {
        // The inner block closes the file, so its bytes are on disk before the paste reads it by
        // path.
        QFile f(nota);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("lista de fotos");
    }
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    QPlainTextEdit* campo = tela->entrada();
    // The clipboard takes ownership of the data, so each paste needs a newly made QMimeData. The
    // key press goes to the field, which exercises its own handling of a paste.
    const auto colar = [&](QMimeData* dados) {
        QGuiApplication::clipboard()->setMimeData(dados);
        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_V, Qt::ControlModifier);
    };
    const auto nomes = [&] {
        QStringList r;
        for (const Json& a : s.anexosNaFila())
            r << json::formaDeTexto(a.value("nome", Json("")));
        return r;
    };
    // The queue is not emptied between rows, so the second row expects the screenshot's name
    // followed by the file's.
    const struct {
        const char* caso;
        std::function<QMimeData*()> dados;
        QStringList depois;
    } casos[] = {
        {"a screenshot",
         [&] {
             auto* d = new QMimeData;
             d->setImageData(img);
             return d;
         },
         {u"clipboard.png"_s}},
        {"a file copied in the file manager",
         [&] {
             auto* d = new QMimeData;
             d->setUrls({QUrl::fromLocalFile(nota)});
             return d;
         },
         {u"clipboard.png"_s, u"<b>nota & cia.txt"_s}},
    };
    for (const auto& c : casos) {
        colar(c.dados());
        // The attachment joins the queue some time after the key press. The wait gives back
        // whether it succeeded, so a failure can print the names found.
        EXPECT_TRUE(apoio::girarAte([&] { return nomes() == c.depois; }))
            << c.caso << ": " << nomes().join(u',').toStdString();
    }
    EXPECT_TRUE(campo->toPlainText().isEmpty()) << "attachments are not pasted as text";
    EXPECT_EQ(json::formaDeTexto(s.anexosNaFila().first().value("tipo", Json(""))), u"image/png"_s);
    // Plain text goes in the field as typed.
    {
        auto* d = new QMimeData;
        d->setText(u"<b>até terça</b>"_s);
        colar(d);
    }
    EXPECT_TRUE(apoio::girarAte([&] { return campo->toPlainText() == u"<b>até terça</b>"; }))
        << campo->toPlainText().toStdString();
    EXPECT_EQ(nomes().size(), 2);
    // Signed in as someone else, a paste on the screen left open adds nothing.
    entrar(kBruno);
    girar();
    {
        auto* d = new QMimeData;
        d->setImageData(img);
        colar(d);
    }
    // Nothing is expected to happen, so there is no condition to wait for; the loop only gets its
    // chance to add something.
    girar();
    EXPECT_EQ(nomes().size(), 2);
}

TEST_F(TelaDaSala, TheReadByPanelSplitsWhoReadWhoReceivedAndWhoWaits) {
    // Ana has both times, Bruno only the delivery and Carla neither. Zero stands for "not yet",
    // and a read time puts Ana among the readers although hers was delivered too.
    const QList<Json> entradas{
        Json{{"nome", "Ana"}, {"id", "a"}, {"lidaEm", 1'700'000'000}, {"entregueEm", 1}},
        Json{{"nome", "Bruno"}, {"id", "b"}, {"lidaEm", 0}, {"entregueEm", 1'700'000'000}},
        Json{{"nome", "Carla"}, {"id", "c"}, {"lidaEm", 0}, {"entregueEm", 0}}};
    const tiques::GruposDoLidoPor g = tiques::gruposDoLidoPor(entradas);
    EXPECT_EQ(g.lidas, QList<Json>{entradas[0]});
    EXPECT_EQ(g.entregues, QList<Json>{entradas[1]});
    EXPECT_EQ(g.esperando, QList<Json>{entradas[2]});
    std::unique_ptr<QWidget> vista(tiques::vistaDoLidoPor(entradas, u"Oi"_s));
    EXPECT_EQ(vista->findChild<QLabel*>(u"equipe-lido-por-ninguem"_s), nullptr);
    QWidget* carla = vista->findChild<QWidget*>(u"equipe-lido-por-c"_s);
    ASSERT_NE(carla, nullptr);
    // With both times at zero the hour stays blank and is not shown as a date from 1970.
    EXPECT_TRUE(carla->findChild<QLabel*>(u"equipe-lido-por-hora"_s)->text().isEmpty());
    std::unique_ptr<QWidget> ninguem(tiques::vistaDoLidoPor({entradas[2]}, u"Oi"_s));
    EXPECT_NE(ninguem->findChild<QLabel*>(u"equipe-lido-por-ninguem"_s), nullptr);
    QStringList titulos;
    for (QLabel* l : ninguem->findChildren<QLabel*>())
        titulos << l->text();
    // With Carla alone, only the waiting group has anyone, and the titles of groups without people
    // are left out.
    EXPECT_TRUE(titulos.contains(u"Ainda não recebeu"_s));
    EXPECT_FALSE(titulos.contains(u"Entregue a"_s));
}

TEST_F(TelaDaSala, DeletingForEveryoneAsksFirstAndSendsNothingAfterAnAccountSwitch) {
    entrar(kAna);
    SalaDaEquipeTela* tela = abrir(geral);
    // Kept from before the account switch, so both attempts act on the same message of Ana's.
    const MensagemDaSala minha = tela->estado().mensagensNaTela().last();
    ASSERT_EQ(minha.autorId(), kAna);
    const QString caminho = u"/mensagem/"_s + minha.id();
    const auto dialogo = [&] { return largura::painelAberto(navegador.get()); };
    const auto botao = [&](const QString& nome) -> QPushButton* {
        largura::Painel* p = dialogo();
        return p ? p->findChild<QPushButton*>(nome) : nullptr;
    };
    // The action is started but not awaited at first, because it cannot end before its question is
    // answered. The order is therefore: wait for the button, run what should happen meanwhile,
    // answer, and only then await the task. After that, a missing request means that none was
    // sent.
    const auto apagar = [&](std::function<void()> antes, bool confirmar) {
        auto t = tela->acoesPorValor(minha, u"apagar"_s);
        ate([&] { return botao(u"equipe-confirmar"_s) != nullptr; });
        if (antes) antes();
        if (confirmar)
            botao(u"equipe-confirmar"_s)->click();
        else
            dialogo()->fechar();
        aguardar(std::move(t));
    };
    apagar({}, false);
    EXPECT_TRUE(pedidosEm(caminho).isEmpty()) << "cancelled";
    apagar([&] { entrar(kBruno); }, true);
    EXPECT_TRUE(pedidosEm(caminho).isEmpty()) << "confirmed under another account";
    entrar(kAna);
}

TEST_F(TelaDaSala, ARoomLostShowsTheNoAccessViewAndItsCloseLeavesThePage) {
    entrar(kAna);
    SalaDaEquipeTela* tela = abrir(geral);
    // A QPointer turns null when the screen is deleted, so the wait at the end can test it without
    // touching freed memory.
    QPointer<SalaDaEquipeTela> vigia(tela);
    conta.equipes.salas.remove(geral);
    conta.equipes.mudou();
    ate([&] { return tela->estado().semAcesso(); });
    girar();
    EXPECT_TRUE(filho<QLabel>(tela, u"equipe-sala-sem-acesso"_s)->isVisibleTo(tela));
    EXPECT_FALSE(filho<QToolButton>(tela, u"equipe-canal-membros"_s)->isVisibleTo(tela));
    EXPECT_FALSE(filho<QToolButton>(tela, u"equipe-sala-acoes"_s)->isVisibleTo(tela));
    EXPECT_TRUE(filho<QLabel>(tela, u"equipe-sala-tipo"_s)->isVisibleTo(tela)) << "the pill stays";
    EXPECT_FALSE(tela->conversa()->isVisibleTo(tela));
    capturar(u"sala-sem-acesso"_s);
    filho<QPushButton>(tela, u"equipe-sala-fechar"_s)->click();
    // Either outcome counts as leaving: the screen is deleted, or another page is the current one.
    ate([&] { return vigia.isNull() || navegador->paginaAtual() != tela; });
}

TEST_F(TelaDaSala, PulledDownAtTheTopOfItsHistoryTheRoomIsReadAgainAtOnce) {
    entrar(kAna);
    SalaDaEquipeTela* tela = abrir(geral);
    QAbstractScrollArea* historico = tela->conversa()->area();
    ASSERT_NE(PuxarParaAtualizar::de(historico), nullptr);
    // Reads that do not wait on the server: the first load, then only pulls.
    const auto imediatas = [&] {
        // Only reads with "espera" at 0 are counted. The room also keeps reads open that wait for
        // news, and those would change the number at moments the test does not control.
        qsizetype n = 0;
        for (const apoio::PedidoGravado& p : conta.servidor.pedidosEm(u"/v1/zu/equipe/sala/"_s + geral))
            if (p.metodo == "GET" && QUrlQuery(p.consulta).queryItemValue(u"espera"_s) == u"0") ++n;
        return n;
    };
    const qsizetype antes = imediatas();
    ASSERT_EQ(antes, 1);
    // A pull of 40 stays short of the point where it counts, and the 200 below goes past it.
    apoio::puxarParaBaixo(historico, 40);
    girar();
    EXPECT_EQ(imediatas(), antes) << "a short pull reads nothing";
    apoio::puxarParaBaixo(historico, 200);
    // Checked before the loop turns again, while the answer is still to come.
    EXPECT_EQ(PuxarParaAtualizar::de(historico)->estado(), PuxarParaAtualizar::Estado::atualizando);
    EXPECT_TRUE(PuxarParaAtualizar::de(historico)->indicador()->isVisible());
    ate([&] { return imediatas() == antes + 1; });
    ate([&] { return PuxarParaAtualizar::de(historico)->estado() == PuxarParaAtualizar::Estado::parado; });
    EXPECT_FALSE(PuxarParaAtualizar::de(historico)->indicador()->isVisible());
    // Counted once more after the indicator has come to rest, so a second read caused by the same
    // pull would show.
    EXPECT_EQ(imediatas(), antes + 1);
}

} // namespace
