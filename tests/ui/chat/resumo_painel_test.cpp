// The conversation summary panel over the real database and the conversation list's own
// summary job (the model stand-in writes the "• " topics): what it derives from the messages,
// the one request for a summary per conversation, the bench's shortcut that opens it, the
// links it may open and the images it hands the viewer; grabs light and dark.

#include "core/app_state/servicos.h"
#include "ui/chat/resumo_painel.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/controles.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/chat/bancada.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>
#include <sys/stat.h>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

WebSource fonte(const QString& titulo, const QString& link) {
    WebSource f;
    f.title = titulo;
    f.link = link;
    return f;
}

// Has a cloud id and no local path. The panel is expected to leave such a part out of its images,
// so the tests mix it in to check that counts and positions ignore it.
ContentPart imagemNaNuvem() {
    ContentPart::Campos c;
    c.type = u"image"_s;
    c.mime = u"image/png"_s;
    c.storage = u"cloud"_s;
    c.cloudId = u"nuvem-1"_s;
    return ContentPart(c);
}

// Fixture with one panel at a time. A test first calls abrir, which stores the conversation and
// makes it the current one, and then mostrar, which builds the panel over that state. Links the
// panel opens end up in abertos instead of the desktop.
class ResumoDaConversa : public TurnoDoDono {
protected:
    // The base comes first because the tests use its services. The theme is set explicitly so that
    // one left by an earlier test cannot change what is drawn.
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        // The opener answers true, as if the desktop had taken the link. It captures this fixture,
        // so it must be replaced before the fixture is destroyed.
        apoio::abrirCom([this](const QUrl& url) {
            abertos << url.toString();
            return true;
        });
    }
    void TearDown() override {
        // A click on a thumbnail opens the viewer as a window the test does not hold, so it has to
        // be looked for among the top-level widgets and closed here.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<VisualizadorDeImagens*>(w)) w->close();
        // Tests that build their own panel never call mostrar, and then this deletes a null
        // pointer, which does nothing.
        delete painel.data();
        apoio::abrirPeloDesktop();
        TurnoDoDono::TearDown();
    }
    // Opens the conversation with these messages (stored too, for the summary job).
    Conversation abrir(const QString& id, const QList<Message>& mensagens) {
        // Both kinds of row are awaited before the conversation becomes current, so a summary job
        // started by the panel finds the messages already in the database.
        Conversation c = nova(id);
        aguardar(servicos::db().upsertConversation(c));
        for (const Message& m : mensagens)
            aguardar(servicos::db().upsertMessage(m));
        estado().conversaAberta().mudarAtual(c, mensagens);
        return c;
    }
    // Built from the user message and changed only in its role. Callers pass increasing times such
    // as t and t + 1, so the answer comes after its question.
    Message resposta(const QString& conversaId, const QString& texto, qint64 em) {
        Message m = usuario(conversaId, texto, em);
        m.role = u"assistant"_s;
        return m;
    }
    // Without an id the panel works on the open conversation; the empty first argument means that
    // no host supplies messages. The pointer is simply overwritten, so a test that calls this
    // twice deletes the previous panel first, as Capturas does.
    void mostrar(std::optional<QString> id = std::nullopt) {
        painel = new ResumoPainel({}, std::move(id));
        painel->resize(380, 640);
        painel->show();
        girar();
    }
    QLabel* rotulo(const QString& nome) const { return painel->findChild<QLabel*>(nome); }
    // Keeps the order in which the labels are found, so comparing the list checks the sequence of
    // the sections as well as their names and counts.
    QStringList titulosDasSecoes() const {
        QStringList r;
        for (QLabel* l : painel->findChildren<QLabel*>(u"titulo-da-secao"_s))
            r << l->text();
        return r;
    }
    QList<Tocavel*> entradas(const QString& nome) const { return painel->findChildren<Tocavel*>(nome); }
    // Writes a real PNG, since the thumbnails are decoded from disk. The check is an EXPECT
    // because a fatal ASSERT cannot be used in a function that returns a value.
    QString imagemEm(const QString& nome, const QColor& cor) {
        const QString caminho = pasta.filePath(nome);
        QImage imagem(120, 80, QImage::Format_RGB32);
        imagem.fill(cor);
        EXPECT_TRUE(imagem.save(caminho, "PNG"));
        return caminho;
    }

    // Becomes null by itself when the panel is deleted, so a test may delete it early and TearDown
    // can still run its own delete.
    QPointer<ResumoPainel> painel;
    QStringList abertos;
};

} // namespace

TEST(ResumoPainelRegras, SourcesAreListedOnceByExactLinkAndEmptyLinksAreLeftOut) {
    Message a(u"a"_s, u"c"_s, u"assistant"_s, {}, 1, 1);
    a.sources = {fonte(u"Primeira"_s, u"https://ex.com/a"_s), fonte(u"Sem link"_s, QString()),
                 fonte(u"B"_s, u"https://ex.com/b"_s)};
    Message b(u"b"_s, u"c"_s, u"assistant"_s, {}, 2, 2);
    b.sources = {fonte(u"Repetida"_s, u"https://ex.com/a"_s), fonte(u"Outra caixa"_s, u"https://EX.com/a"_s)};
    const QList<WebSource> f = resumo_painel::fontes({a, b});
    QStringList vistos;
    for (const WebSource& x : f)
        vistos << x.title + u'|' + x.link;
    EXPECT_EQ(vistos, (QStringList{u"Primeira|https://ex.com/a"_s, u"B|https://ex.com/b"_s,
                                   u"Outra caixa|https://EX.com/a"_s}));
}

TEST(ResumoPainelRegras, ImagesNeedALocalPathAndKeepTheirOrder) {
    Message a(
        u"a"_s, u"c"_s, u"user"_s,
        {ContentPart::text(u"olha"_s), ContentPart::image(u"image/png"_s, u"/tmp/um.png"_s), imagemNaNuvem()},
        1, 1);
    Message b(u"b"_s, u"c"_s, u"assistant"_s,
              {ContentPart::image(u"image/png"_s, u"/tmp/dois.png"_s),
               ContentPart::image(u"image/png"_s, u"/tmp/um.png"_s)},
              2, 2);
    // Paths are not merged: um.png is in both messages and appears twice. The text part and the
    // cloud image leave no gap, and the order is by message, then by part.
    EXPECT_EQ(resumo_painel::imagens({a, b}),
              (QStringList{u"/tmp/um.png"_s, u"/tmp/dois.png"_s, u"/tmp/um.png"_s}));
}

TEST(ResumoPainelRegras, OnlyHttpAndHttpsAddressesWithAHostMayBeOpened) {
    // A null host means the host is not checked for that row; an empty string means the link must
    // give an empty host.
    struct Caso {
        const char* link;
        bool abre;
        const char* host;
    };
    const Caso casos[] = {
        {"https://ex.com/pagina?q=1", true, "ex.com"},
        {"HTTP://Ex.COM/", true, "ex.com"},
        {"  https://ex.com/a  ", true, nullptr},
        {"file:///etc/passwd", false, ""},
        {"javascript:alert(1)", false, ""},
        {"ssh://servidor/", false, "servidor"},
        {"smb://servidor/pasta", false, "servidor"},
        {"vscode://file/home/x", false, "file"},
        {"mailto:a@ex.com", false, ""},
        {"data:text/html,<b>x</b>", false, nullptr},
        {"http:///sem-host", false, ""},
        {"https://", false, ""},
        {"/caminho/local", false, ""},
        {"", false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.link);
        const QString link = QString::fromUtf8(c.link);
        EXPECT_EQ(resumo_painel::enderecoParaAbrir(link).has_value(), c.abre);
        if (c.host) EXPECT_EQ(resumo_painel::hostDoLink(link), QString::fromUtf8(c.host));
    }
    // An address that does not parse is shown whole.
    EXPECT_EQ(resumo_painel::hostDoLink(u"http://exa mple.com/%zz"_s), u"http://exa mple.com/%zz"_s);
}

TEST_F(ResumoDaConversa, AConversationWithoutMessagesShowsTheHintAndAsksForItsSummaryOnce) {
    abrir(u"c"_s, {});
    mostrar();
    // The panel counts its request even though there is nothing to sum up; whether a model is
    // reached is checked separately below.
    ate([&] { return painel->pedidosDeResumo() == 1; });
    ASSERT_TRUE(rotulo(u"resumo-vazio"_s));
    EXPECT_EQ(rotulo(u"resumo-vazio"_s)->text(), u"Comece a conversar e o resumo aparece aqui."_s);
    EXPECT_TRUE(titulosDasSecoes().isEmpty());
    // Redraws from the services ask nothing more; nothing to sum up reaches no model.
    for (int i = 0; i < 3; ++i)
        Q_EMIT estado().lista().mudou();
    girar();
    EXPECT_EQ(painel->pedidosDeResumo(), 1);
    // The attempt must have ended before the transport is examined, otherwise an empty list could
    // only mean that the job had not got that far yet.
    ate([&] { return !estado().lista().resumoEmCurso(u"c"_s); });
    EXPECT_TRUE(transporte->pedidosDeResumo.isEmpty());
}

TEST_F(ResumoDaConversa, TheSummaryIsMadeOnceShownWhileMadeAndNotAskedAgainForANewMessage) {
    const qint64 t = app_state::nowMs();
    const Conversation c = abrir(
        u"c"_s, {usuario(u"c"_s, u"Quero uma viagem"_s, t), resposta(u"c"_s, u"Vamos planejar"_s, t + 1)});
    // The gate holds the reply before its first piece of text. Without it the summary could finish
    // before the test sees the progress bar.
    auto portao = std::make_shared<Portao>();
    transporte->passosDoResumo = {espera(portao), evento(LlmEvent::delta(u"• Viagem a Lisboa em maio"_s)),
                                  evento(LlmEvent::done(std::nullopt))};
    mostrar();
    ate([&] { return estado().lista().resumoEmCurso(c.id); });
    ate([&] { return painel->findChild<QProgressBar*>(u"resumo-em-curso"_s) != nullptr; });
    EXPECT_EQ(titulosDasSecoes().value(0), u"PONTOS DA CONVERSA"_s);
    EXPECT_FALSE(rotulo(u"resumo-aguardando"_s));
    portao->completar();
    ate([&] { return rotulo(u"resumo-texto"_s) != nullptr; });
    EXPECT_EQ(rotulo(u"resumo-texto"_s)->text(), u"• Viagem a Lisboa em maio"_s);
    // The text comes from a model, so any markup in it must be shown as typed and not rendered.
    EXPECT_EQ(rotulo(u"resumo-texto"_s)->textFormat(), Qt::PlainText);
    EXPECT_FALSE(painel->findChild<QProgressBar*>(u"resumo-em-curso"_s));
    EXPECT_EQ(transporte->pedidosDeResumo.size(), 1);

    // A new message in the same conversation asks nothing by itself.
    estado().conversaAberta().mudarMensagens(
        [&](QList<Message>& ms) { ms << usuario(c.id, u"E o hotel?"_s, t + 2); });
    girar();
    EXPECT_EQ(painel->pedidosDeResumo(), 1);
    EXPECT_EQ(transporte->pedidosDeResumo.size(), 1);

    // Another conversation given by the host is asked for.
    painel->definirConversa(u"outra"_s);
    // Checked without waiting, so the request has to be made inside definirConversa itself.
    EXPECT_EQ(painel->pedidosDeResumo(), 2);
    // Its own summary is not there: never the first conversation's text, and once the attempt
    // for it has ended (it has nothing to sum up), the waiting line.
    EXPECT_FALSE(rotulo(u"resumo-texto"_s));
    ate([&] { return !estado().lista().resumoEmCurso(u"outra"_s); });
    ate([&] { return rotulo(u"resumo-aguardando"_s) != nullptr; });
    ASSERT_TRUE(rotulo(u"resumo-aguardando"_s));
    EXPECT_EQ(rotulo(u"resumo-aguardando"_s)->text(),
              u"O resumo será criado automaticamente ao concluir a resposta."_s);
    EXPECT_FALSE(rotulo(u"resumo-texto"_s));
}

TEST_F(ResumoDaConversa, SourcesAndImagesAreListedAndTappingOpensOnlyWebLinksAndTheViewerAtTheImage) {
    const QString vermelha = imagemEm(u"vermelha.png"_s, Qt::red);
    const QString azul = imagemEm(u"azul.png"_s, Qt::blue);
    const QString quebrada = pasta.filePath(u"quebrada.png"_s);
    {
        // The inner scope closes the file, which flushes its text to disk before the panel tries
        // to read it as an image.
        QFile f(quebrada);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("não é uma imagem");
    }
    const qint64 t = app_state::nowMs();
    Message pedido = usuario(u"c"_s, u"Veja"_s, t);
    pedido.parts << ContentPart::image(u"image/png"_s, vermelha) << imagemNaNuvem();
    Message r1 = resposta(u"c"_s, u"Aqui"_s, t + 1);
    // Of these four sources "Vazia" is dropped for its empty link, and the one in r2 repeats the
    // guide's link, which leaves three. The javascript: source is still listed; only opening it is
    // refused.
    r1.sources = {fonte(u"Guia de Lisboa"_s, u"https://guia.example.org/lisboa"_s),
                  fonte(u"Vazia"_s, QString()), fonte(QString(), u"https://sem-titulo.example.org/x"_s),
                  fonte(u"<b>Armadilha</b>"_s, u"javascript:alert(1)"_s)};
    r1.parts << ContentPart::image(u"image/png"_s, azul) << ContentPart::image(u"image/png"_s, quebrada);
    Message r2 = resposta(u"c"_s, u"De novo"_s, t + 2);
    r2.sources = {fonte(u"Guia de novo"_s, u"https://guia.example.org/lisboa"_s)};
    abrir(u"c"_s, {pedido, r1, r2});
    mostrar();

    EXPECT_EQ(titulosDasSecoes(), (QStringList{u"PONTOS DA CONVERSA"_s, u"FONTES DA INTERNET (3)"_s,
                                               u"ARQUIVOS E IMAGENS (3)"_s}));
    const QList<Tocavel*> fontes = entradas(u"fonte"_s);
    ASSERT_EQ(fontes.size(), 3);
    QStringList titulos;
    QStringList hosts;
    for (Tocavel* e : fontes) {
        titulos << e->findChild<RotuloLimitado*>(u"titulo-da-fonte"_s)->textoInteiro();
        hosts << e->findChild<RotuloLimitado*>(u"host-da-fonte"_s)->textoInteiro();
        EXPECT_EQ(e->findChild<RotuloLimitado*>(u"titulo-da-fonte"_s)->textFormat(), Qt::PlainText);
    }
    // A source without a title shows its whole link in the title's place, and the tags in the last
    // title stay visible as text.
    EXPECT_EQ(titulos, (QStringList{u"Guia de Lisboa"_s, u"https://sem-titulo.example.org/x"_s,
                                    u"<b>Armadilha</b>"_s}));
    EXPECT_EQ(hosts, (QStringList{u"guia.example.org"_s, u"sem-titulo.example.org"_s, QString()}));

    QTest::mouseClick(fontes.at(0), Qt::LeftButton);
    // Entry 2 is the javascript: link. Both clicks are sent before the check, so the single
    // recorded address shows that only the first one got through.
    QTest::mouseClick(fontes.at(2), Qt::LeftButton);
    EXPECT_EQ(abertos, QStringList{u"https://guia.example.org/lisboa"_s})
        << "javascript: never reaches the desktop";

    const QList<Tocavel*> miniaturas = entradas(u"miniatura"_s);
    ASSERT_EQ(miniaturas.size(), 3) << "the cloud-only image is not listed";
    EXPECT_EQ(miniaturas.at(0)->size(), QSize(62, 62));
    EXPECT_FALSE(miniaturas.at(0)->property("quebrada").toBool());
    // The broken image keeps its tile and its place, so the positions in the strip still match
    // those in the viewer.
    EXPECT_TRUE(miniaturas.at(2)->property("quebrada").toBool())
        << "an unreadable file shows the broken tile";

    QTest::mouseClick(miniaturas.at(1), Qt::LeftButton);
    VisualizadorDeImagens* visor = nullptr;
    // The click gives back no pointer to the viewer, so it is searched for among all widgets until
    // it exists.
    ate([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* v = qobject_cast<VisualizadorDeImagens*>(w)) visor = v;
        return visor != nullptr;
    });
    EXPECT_EQ(visor->total(), 3);
    // Positions count from zero: the second tile, azul.png, opens the viewer at 1 of its 3 images.
    EXPECT_EQ(visor->atual(), 1);
}

TEST_F(ResumoDaConversa, ThumbnailsReadOnlyRegularFiles) {
    const QString fifo = pasta.filePath(u"fila.png"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Message m = usuario(u"c"_s, u"Veja"_s, app_state::nowMs());
    // Both parts claim to be image/png and the FIFO even has a .png name, so neither the type nor
    // the extension can be what turns them away.
    m.parts << ContentPart::image(u"image/png"_s, fifo) << ContentPart::image(u"image/png"_s, u"/dev/zero"_s);
    abrir(u"c"_s, {m});
    // A FIFO nobody writes to, or an endless device, would hold the interface thread.
    mostrar();
    const QList<Tocavel*> miniaturas = entradas(u"miniatura"_s);
    ASSERT_EQ(miniaturas.size(), 2);
    for (Tocavel* t : miniaturas)
        EXPECT_TRUE(t->property("quebrada").toBool());
}

TEST_F(ResumoDaConversa, TheBenchShortcutOpensThePanelForTheOpenConversation) {
    // Done here and again at the end, so that no panel left open by another test is present and
    // this one's does not carry over.
    apoio::refazerAreaTrabalho();
    auto* chat = new QWidget;
    // A plain QWidget has no focus policy by default. The key press is sent to this widget, which
    // stands where the chat page would be.
    chat->setFocusPolicy(Qt::StrongFocus);
    QWidget janela;
    auto* v = new QVBoxLayout(&janela);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bancada = new Bancada(chat);
    v->addWidget(bancada);
    janela.resize(1100, 700);
    janela.show();
    abrir(u"c"_s, {});
    avisarMudancaDosServicos();
    girar();
    chat->setFocus();
    QTest::keyClick(chat, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    girar();
    ASSERT_TRUE(bancada->painel()->isVisible());
    // The key joins "resumo-" and the conversation's id, so conversation c gives "resumo-c".
    EXPECT_EQ(bancada->chaveDoPainel(), u"resumo-c"_s);
    auto* doPainel = bancada->painel()->findChild<ResumoPainel*>();
    ASSERT_TRUE(doPainel);
    EXPECT_EQ(doPainel->conversaId(), u"c"_s);
    ate([&] { return doPainel->pedidosDeResumo() == 1; });
    EXPECT_FALSE(bancada->painel()->findChild<QLabel*>(u"painel-indisponivel"_s));
    // The bench is a child of janela; deleting it first removes it from its parent, so the window
    // does not delete it a second time.
    delete bancada;
    apoio::refazerAreaTrabalho();
}

// The panel's colours are drawn in: a change of theme while it is shown draws it again in the
// new theme's colours, as a panel made in that theme draws them, never the old ones on the new
// background (here on a host's messages, as a mosaic panel gives them).
TEST_F(ResumoDaConversa, AChangeOfThemeDrawsThePanelAgain) {
    const qint64 t = app_state::nowMs();
    Message r = resposta(u"c"_s, u"Roteiro pronto"_s, t + 1);
    r.sources = {fonte(u"Guia de Lisboa"_s, u"https://guia.example.org/lisboa"_s)};
    const QList<Message> dadas{usuario(u"c"_s, u"Planeje"_s, t), r};
    // Takes the style sheet and text colour of the first widget with each name. A missing widget
    // is skipped, which is why the size is checked to be 3 before any comparison.
    const auto estilos = [](const QWidget& p) {
        QStringList r;
        for (const char* nome : {"titulo-da-secao", "titulo-da-fonte", "host-da-fonte"})
            if (const QWidget* w = p.findChild<QWidget*>(QString::fromLatin1(nome)))
                r << w->styleSheet() + u'|' + w->palette().color(QPalette::WindowText).name();
        return r;
    };
    tema::aplicar(tema::Modo::claro, 1.0);
    // The messages come from this callback and nothing is stored. It refers to dadas by reference,
    // so the list must outlive both panels, as its earlier declaration ensures.
    ResumoPainel mostrado([&] { return dadas; }, u"c"_s);
    mostrado.resize(360, 600);
    mostrado.show();
    girar();
    const QStringList claros = estilos(mostrado);
    ASSERT_EQ(claros.size(), 3);
    tema::aplicar(tema::Modo::escuro, 1.0);
    girar();
    ResumoPainel feitoNoEscuro([&] { return dadas; }, u"c"_s);
    feitoNoEscuro.resize(360, 600);
    feitoNoEscuro.show();
    girar();
    // Guards the next check: if both themes gave the same colours, a panel that was never redrawn
    // would pass it too.
    EXPECT_NE(estilos(feitoNoEscuro), claros);
    EXPECT_EQ(estilos(mostrado), estilos(feitoNoEscuro));
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(ResumoDaConversa, Capturas) {
    const QString vermelha = imagemEm(u"vermelha.png"_s, QColor(0xE0, 0x60, 0x40));
    const qint64 t = app_state::nowMs();
    Message pedido = usuario(u"c"_s, u"Planeje minha viagem"_s, t);
    pedido.parts << ContentPart::image(u"image/png"_s, vermelha);
    Message r = resposta(u"c"_s, u"Roteiro pronto"_s, t + 1);
    r.sources = {
        fonte(u"Guia completo de Lisboa: bairros, transporte e onde comer em cada região da cidade"_s,
              u"https://guia.example.org/lisboa"_s),
        fonte(QString(), u"https://metro.example.pt/mapa"_s)};
    // This file is never created, so the captures also show the broken tile next to a good
    // thumbnail.
    r.parts << ContentPart::image(u"image/png"_s, pasta.filePath(u"sumiu.png"_s));
    transporte->passosDoResumo = {
        evento(LlmEvent::delta(u"• Viagem a Lisboa em maio\n• Vegetariana: restaurantes"_s)),
        evento(LlmEvent::done(std::nullopt))};
    abrir(u"c"_s, {pedido, r});
    mostrar();
    // The summary is awaited once, before the loop, so that the panels built for the two captures
    // can show it straight away.
    ate([&] { return rotulo(u"resumo-texto"_s) != nullptr; });
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        delete painel.data();
        mostrar();
        EXPECT_TRUE(apoio::cortados(painel).isEmpty()) << apoio::cortados(painel).join(u", "_s).toStdString();
        EXPECT_FALSE(
            apoio::salvarCaptura(painel, escuro ? u"resumo_painel_escuro"_s : u"resumo_painel_claro"_s)
                .isEmpty());
    }
    delete painel.data();
    // The loop ended on the dark theme and nothing has changed it since, so this capture of the
    // empty panel is dark, as its name says.
    abrir(u"vazia"_s, {});
    mostrar();
    EXPECT_FALSE(apoio::salvarCaptura(painel, u"resumo_painel_vazio_escuro"_s).isEmpty());
}
