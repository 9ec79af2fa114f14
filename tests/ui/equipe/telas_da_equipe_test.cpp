// The team management screens on the settings page, driven on screen against the
// account-server stand-in: the logo (picked, capped, checked by its bytes, cropped, sent and
// removed), the colour picker, the creation wizard, the header and selector, and the tasks,
// memory, audit-log and usage tabs, with the requests that reach the stand-in.

#include "ui/equipe/configuracoes_da_equipe_page.h"

#include "apoio/captura.h"
#include "apoio/conta_simulada_comum.h"
#include "apoio/puxar.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/equipe_apoio.h"
#include "equipe/gestao_equipe.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/puxar_para_atualizar.h"
#include "ui/base/tema.h"
#include "ui/equipe/aba_ajustes_da_equipe.h"
#include "ui/equipe/abas_da_equipe.h"
#include "ui/equipe/cabecalho_da_equipe.h"
#include "ui/equipe/criar_equipe.h"
#include "ui/equipe/logo_da_equipe.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace equipe_teste;

namespace {

// Paints one colour into a picture of the given size and returns the PNG bytes themselves. Tests
// tell pictures apart by size or colour.
QByteArray pngDe(QSize tamanho, QColor cor) {
    QImage i(tamanho, QImage::Format_ARGB32);
    i.fill(cor);
    QByteArray b;
    QBuffer saida(&b);
    saida.open(QIODevice::WriteOnly);
    i.save(&saida, "PNG");
    return b;
}

class TelasDaEquipe : public NaContaDaEquipe {
public:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        Idioma::aplicar(u"pt"_s);
        // Notices and fetched photos are kept outside the page, so what an earlier test left is
        // cleared before this one counts or compares them.
        AvisoNoTopo::esconderAvisos();
        FotoDaPessoa::esquecerFotosParaTeste();
        // Both hooks are copied before a test can replace them.
        seletorAntes = logo_da_equipe::seletorDeArquivo();
        recortadorAntes = logo_da_equipe::recortador();
        navegador = std::make_unique<Navegador>();
        navegador->definirInicio(new QWidget);
        navegador->resize(900, 700);
        navegador->show();
    }
    void TearDown() override {
        // The hooks go back first: the crop put in by recortarDevolvendo() refers to this fixture
        // and must not outlive it.
        logo_da_equipe::seletorDeArquivo() = seletorAntes;
        logo_da_equipe::recortador() = recortadorAntes;
        AvisoNoTopo::esconderAvisos();
        // The pointer is dropped before the navigator destroys the page it points to.
        pagina = nullptr;
        navegador.reset();
        // One more turn lets deferred deletions run while the account and its services still
        // exist.
        girar();
        NaContaDaEquipe::TearDown();
    }
    // Puts a new page on the navigator and returns when its loading has ended. Without a team id
    // the choice is left to the page; in the selector test that gives the first team of the list.
    // Each call points pagina at the new page, so widgets taken from an earlier one are no longer
    // the ones on screen.
    ConfiguracoesDaEquipePage* abrirPagina(std::optional<QString> equipe = {}) {
        pagina = new ConfiguracoesDaEquipePage(servicos::equipeEstado(), servicos::caixaDaEquipe(), equipe);
        navegador->empurrar(pagina);
        girar();
        ate([&] { return !pagina->carregando(); });
        return pagina;
    }
    largura::Painel* painel() const { return largura::painelAberto(navegador.get()); }
    // Looks at once and gives null both when no dialog is open and when the open one has no such
    // widget. It is meant for dialogs already known to be there; esperarNoPainel() is for those
    // still on their way.
    template <typename T = QWidget> T* noPainel(const QString& nome) const {
        largura::Painel* p = painel();
        return p ? p->findChild<T*>(nome) : nullptr;
    }
    // Dialogs are opened by tasks that run on the loop, so the lookup is repeated until the widget
    // exists.
    template <typename T = QWidget> T* esperarNoPainel(const QString& nome) {
        T* r = nullptr;
        ate([&] { return (r = noPainel<T>(nome)) != nullptr; });
        return r;
    }
    // Keeps the requests to that path that used the given method, in the order pedidosEm() gives
    // them. An empty body becomes a null value and is not parsed, so reads without a body can be
    // counted by the size of the list.
    QList<Json> corpos(const QByteArray& metodo, const QString& caminho) const {
        QList<Json> r;
        for (const apoio::PedidoGravado& p : pedidosEm(caminho))
            if (p.metodo == metodo) r << (p.corpo.isEmpty() ? Json() : json::ler(p.corpo));
        return r;
    }
    // The tab may exist before the team's details have come, and its controls depend on them. The
    // wait therefore asks for both, and only then is the tab brought to the front.
    AbaAjustesDaEquipe* ajustes() {
        AbaAjustesDaEquipe* a = nullptr;
        ate([&] {
            a = pagina ? pagina->abaAjustes() : nullptr;
            return a && a->detalhe().detalhe().has_value();
        });
        pagina->abas()->setCurrentWidget(a);
        girar();
        return a;
    }
    // Tabs are named by a prefix and the id of the team shown, as in "tarefas-" plus the id. The
    // id is read again on each pass, because the page may still be settling on a team.
    template <typename T> T* aba(const QString& prefixo) {
        T* a = nullptr;
        ate([&] { return (a = pagina->findChild<T*>(prefixo + pagina->equipeMostrada())) != nullptr; });
        pagina->abas()->setCurrentWidget(a);
        girar();
        return a;
    }
    // Works on the whole window unless a widget is named. Each theme change can draw parts of the
    // page anew, so a caller that goes on afterwards has to look up its inner widgets again.
    void capturar(const QString& nome, QWidget* alvo = nullptr) {
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            girar();
            apoio::salvarCaptura(alvo ? alvo : navegador.get(), nome + (escuro ? u"-escuro"_s : u"-claro"_s));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
        girar();
    }
    // The picker hands this file over; the crop hands back what it got (none: the real dialog).
    void escolherArquivo(const QString& caminho) {
        // The path is captured by value because the hook is called long after this method has
        // returned.
        logo_da_equipe::seletorDeArquivo() = [caminho](QWidget*) -> QCoro::Task<std::optional<QString>> {
            co_return caminho;
        };
    }
    // What the crop was given, in order of the calls. A test that runs several cases empties it
    // between them.
    QList<QByteArray> recortados;
    void recortarDevolvendo(QByteArray png) {
        // Stands in for the crop dialog: it notes the bytes it received and answers at once with
        // the given picture, so no dialog opens.
        logo_da_equipe::recortador() = [this, png](QWidget*,
                                                   QByteArray b) -> QCoro::Task<std::optional<QByteArray>> {
            recortados << b;
            co_return png;
        };
    }

    std::function<QCoro::Task<std::optional<QString>>(QWidget*)> seletorAntes;
    std::function<QCoro::Task<std::optional<QByteArray>>(QWidget*, QByteArray)> recortadorAntes;
    std::unique_ptr<Navegador> navegador;
    // The navigator holds the page; this is only a way to reach it. Tests set it to null before
    // they call voltar().
    ConfiguracoesDaEquipePage* pagina = nullptr;
};

// ---- Logo and colour

TEST_F(TelasDaEquipe, ColoursFromHexTheAutomaticColourAndThePickersSelection) {
    // Six hex digits are taken in either case, with blanks around them and with one or more marks
    // in front, and come out fully opaque. Three and eight digits are refused. "-1A2B3" and "12
    // 345" are six characters long, so a check of the length alone would let them through to a
    // number parser.
    const struct {
        QString texto;
        std::optional<QRgb> cor;
    } casos[] = {
        {u"#ca8a04"_s, 0xFFCA8A04},  {u"CA8A04"_s, 0xFFCA8A04},   {u"  #2563eb "_s, 0xFF2563EB},
        {u"##16A34A"_s, 0xFF16A34A}, {u"#abc"_s, std::nullopt},   {u"#CA8A04FF"_s, std::nullopt},
        {u"-1A2B3"_s, std::nullopt}, {u"+1A2B3"_s, std::nullopt}, {u"12 345"_s, std::nullopt},
        {u"GGGGGG"_s, std::nullopt}, {u""_s, std::nullopt},
    };
    for (const auto& c : casos) {
        const std::optional<QColor> cor = logo_da_equipe::corDoHex(c.texto);
        // Both sides must agree on whether there is a colour before either one is read.
        ASSERT_EQ(cor.has_value(), c.cor.has_value()) << c.texto.toStdString();
        if (cor) EXPECT_EQ(cor->rgba(), *c.cor) << c.texto.toStdString();
    }
    // No colour, or a malformed one: the seed's automatic colour, the same everywhere.
    EXPECT_EQ(logo_da_equipe::corDaEquipe(u"e1"_s, u"#abc"_s), FotoDaPessoa::corDe(u"e1"_s));
    EXPECT_EQ(logo_da_equipe::corDaEquipe(u"e1"_s, {}), FotoDaPessoa::corDe(u"e1"_s));
    // "#ca8a04" comes back in capitals as a palette colour. The same digits without the mark
    // select nothing, and neither does "#123456", which is not in the palette.
    const struct {
        QString escolhida;
        std::optional<QString> selecionada;
    } escolhas[] = {{u"#ca8a04"_s, u"#CA8A04"_s},
                    {u"CA8A04"_s, std::nullopt},
                    {u""_s, u""_s},
                    {u"#123456"_s, std::nullopt}};
    for (const auto& e : escolhas) {
        // Starts as a dash, a text that the picker does not report, so each check shows that the
        // callback really ran.
        QString mudou = u"-"_s;
        SeletorDeCorDaEquipe seletor(e.escolhida, u"e1"_s, [&](QString v) { mudou = v; });
        EXPECT_EQ(seletor.selecionada(), e.selecionada) << e.escolhida.toStdString();
        // The count takes in the automatic button along with the colours.
        EXPECT_EQ(seletor.findChildren<QToolButton*>().size(), 11);
        seletor.findChild<QToolButton*>(u"equipe-cor-#0D9488"_s)->click();
        EXPECT_EQ(mudou, u"#0D9488"_s);
        seletor.findChild<QToolButton*>(u"equipe-cor-auto"_s)->click();
        EXPECT_EQ(mudou, QString());
    }
    const QByteArray png = pngDe(QSize(4, 4), Qt::red);
    const Json enviado = logo_da_equipe::logoParaEnviar(png);
    EXPECT_EQ(gestao_equipe::textoDe(enviado, "tipo"), u"image/png"_s);
    // Decoding the base64 must give back the very bytes that went in.
    EXPECT_EQ(QByteArray::fromBase64(gestao_equipe::textoDe(enviado, "base64").toLatin1()), png);
    // In these cases the side is 96 less than the smaller side of the window, held between 200 and
    // 320. So 380 gives 284, 250 would give 154 and is raised to 200, and 600 would give 504 and
    // is cut to 320.
    for (const auto& [menor, lado] : {std::pair{600, 320}, {250, 200}, {380, 284}, {100, 200}, {2000, 320}})
        EXPECT_EQ(logo_da_equipe::ladoDoRecorte(menor), lado) << menor;
}

TEST_F(TelasDaEquipe, ALogoFileIsReadUnderItsCapAndTakenOnlyWhenItsBytesAreAnImage) {
    QTemporaryDir pasta;
    // Writes the bytes and returns the full path. The file is closed when the function returns, so
    // the reader finds all of them.
    const auto arquivo = [&](const QString& nome, const QByteArray& bytes) {
        QFile f(pasta.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QByteArray inicioPng = pngDe(QSize(2, 2), Qt::blue);
    // A real PNG filled up with zeros to exactly the cap. It has to pass, while the same bytes and
    // one more have to be refused, so the cap itself is still allowed.
    const QByteArray noTeto = inicioPng + QByteArray(logo_da_equipe::kMaiorArquivo - inicioPng.size(), '\0');
    const QString fifo = pasta.filePath(u"fila.png"_s);
    // Opening a named pipe for reading normally waits until someone writes to it, and nobody does
    // here. The file has to be turned down without that wait, or the test would hang.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString aoZero = pasta.filePath(u"zero.png"_s);
    // This link leads to a device that reports no size and whose reading does not end, so a check
    // of the size alone would not stop it.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, aoZero));
    // Only the leading bytes decide: the JPEG and WebP rows hold a signature and no picture. WebP
    // and WAV both begin with RIFF, and the four letters after the size tell them apart. The
    // lengths are written out because the literals contain zero bytes, at which a plain C string
    // would end.
    const struct {
        QString caminho;
        bool recortado;
        QString aviso;
    } casos[] = {
        {arquivo(u"certo.png"_s, noTeto), true, {}},
        {arquivo(u"grande.png"_s, noTeto + 'x'), false, u"Imagem grande demais (até 12 MB)."_s},
        {arquivo(u"texto.png"_s, "isto não é uma imagem"), false,
         u"Esse arquivo não é uma imagem PNG, JPEG ou WebP."_s},
        {arquivo(u"foto.jpg"_s, QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(20, 'j')), true, {}},
        {arquivo(u"riff.webp"_s, QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16)), true, {}},
        {arquivo(u"riff.wav"_s, QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16)), false,
         u"Esse arquivo não é uma imagem PNG, JPEG ou WebP."_s},
        {fifo, false, u"Não consegui ler esse arquivo."_s},
        {aoZero, false, u"Não consegui ler esse arquivo."_s},
    };
    // The picking needs a widget to hang on; this one lives in the test window.
    auto* onde = new QWidget(navegador.get());
    onde->show();
    for (const auto& c : casos) {
        // Every case starts with no recorded crop and no notice, so the counts below belong to
        // that case alone.
        recortados.clear();
        AvisoNoTopo::esconderAvisos();
        escolherArquivo(c.caminho);
        recortarDevolvendo("png-recortado");
        const std::optional<QByteArray> r = aguardar(logo_da_equipe::escolherLogoDaEquipe(onde));
        EXPECT_EQ(r.has_value(), c.recortado) << c.caminho.toStdString();
        EXPECT_EQ(recortados.size(), c.recortado ? 1 : 0) << c.caminho.toStdString();
        // The crop must receive the whole file unchanged, filling included, so the file is read
        // again for the comparison.
        if (c.recortado)
            EXPECT_EQ(recortados.first(), QFile(c.caminho).size() > 0 ? [&] {
            QFile f(c.caminho);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }() : QByteArray());
        girar();
        if (c.aviso.isEmpty())
            EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty()) << c.caminho.toStdString();
        else
            EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{c.aviso}) << c.caminho.toStdString();
    }
    // Dismissing the picker sends nothing to the crop.
    recortados.clear();
    // An empty answer from the picker is a dismissal. The crop put in by the last case is still in
    // place and would record any call.
    logo_da_equipe::seletorDeArquivo() = [](QWidget*) -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt;
    };
    EXPECT_FALSE(aguardar(logo_da_equipe::escolherLogoDaEquipe(onde)).has_value());
    EXPECT_TRUE(recortados.isEmpty());
}

TEST_F(TelasDaEquipe, TheCropGivesA512SquarePngWhateverTheWindowSize) {
    // Three times as wide as high, so fitting the whole picture into the square would leave bands
    // above and below it.
    const QByteArray origem = pngDe(QSize(900, 300), QColor(0x16, 0xA3, 0x4A));
    for (const auto& [janela, lado] :
         {std::pair{QSize(900, 600), 320}, {QSize(250, 700), 200}, {QSize(380, 380), 284}}) {
        // The smaller side of the window decides: 600, 250 and 380 give the same sides as in the
        // table of the colour test.
        navegador->resize(janela);
        girar();
        // Started without being awaited, since the task ends only when a button of the dialog has
        // been pressed.
        auto cortando = logo_da_equipe::recortarLogo(navegador.get(), origem);
        QWidget* quadro = esperarNoPainel(u"equipe-recorte"_s);
        ASSERT_NE(quadro, nullptr);
        EXPECT_EQ(quadro->width(), lado) << janela.width();
        if (lado == 320) capturar(u"equipe-recorte-da-logo"_s);
        // Accepted as first offered, without moving or zooming the picture, so the starting
        // position alone must cover the square.
        esperarNoPainel<QPushButton>(u"equipe-usar-logo"_s)->click();
        const std::optional<QByteArray> png = aguardar(std::move(cortando));
        ASSERT_TRUE(png.has_value());
        const QImage feita = QImage::fromData(*png, "PNG");
        // The square on screen was 320, 200 or 284 wide; the picture sent is 512 each time.
        EXPECT_EQ(feita.size(), QSize(512, 512)) << janela.width();
        // The image covers the square: its middle is the picture's colour, not the white under it.
        EXPECT_EQ(feita.pixelColor(256, 256).rgb(), QColor(0x16, 0xA3, 0x4A).rgb());
    }
    // "Cancelar" gives nothing.
    auto cancelando = logo_da_equipe::recortarLogo(navegador.get(), origem);
    esperarNoPainel<QPushButton>(u"cancelar"_s)->click();
    EXPECT_FALSE(aguardar(std::move(cancelando)).has_value());
}

TEST_F(TelasDaEquipe, TheLogoTileFetchesOnlyWithTheCachedKeyAndOnlyAtTheServersOwnAddress) {
    conta.equipes.fotos.insert(u"logo-aurora.png"_s, pngDe(QSize(60, 60), Qt::magenta));
    // Signed out: no credential, no request.
    {
        // This tile lives only in the inner block and is gone before Ana signs in, so it cannot
        // fetch later and spoil the counts.
        LogoDaEquipe logo({u"e1"_s, u"  aurora"_s, u"/zu/equipe/foto/logo-aurora.png"_s, {}, {}, 44});
        girar();
        EXPECT_EQ(FotoDaPessoa::buscasParaTeste(), 0);
        EXPECT_TRUE(logo.imagem().isNull());
        // The initial is taken after the blanks and in capitals; a name of blanks alone gives a
        // question mark.
        EXPECT_EQ(FotoDaPessoa::inicialDe(logo.dadosDaLogo().nome), u"A"_s);
        EXPECT_EQ(FotoDaPessoa::inicialDe(u"   "_s), u"?"_s);
    }
    entrar(kAna);
    aguardar(servicos::equipeEstado().carregar()); // the credential is cached by the first request
    ASSERT_TRUE(EquipeApi::credencialEmCache().has_value());
    // Signing in and loading left requests behind. With those cleared, an empty list below means
    // that the tiles sent nothing.
    conta.servidor.limparPedidos();
    // Joined to the server's address, these would lead elsewhere. An "@" turns the host before it
    // into a user name, a leading dot lengthens the host name, two slashes or a full address name
    // another host, and "../../" climbs out of the photo path. The tile must show no image for any
    // of them.
    for (const QString& forjado :
         {u"@evil.example/x.png"_s, u".evil.example/x.png"_s, u"//evil.example/x.png"_s,
          u"/zu/equipe/foto/../../acesso"_s, u"https://evil.example/zu/equipe/foto/a.png"_s}) {
        LogoDaEquipe logo({u"e1"_s, u"Aurora"_s, forjado, {}, {}, 44});
        girar();
        EXPECT_TRUE(logo.imagem().isNull()) << forjado.toStdString();
    }
    EXPECT_EQ(FotoDaPessoa::buscasParaTeste(), 0);
    EXPECT_TRUE(conta.servidor.pedidos().isEmpty());
    LogoDaEquipe logo({u"e1"_s, u"Aurora"_s, u"/zu/equipe/foto/logo-aurora.png"_s, {}, {}, 44});
    ate([&] { return !logo.imagem().isNull(); });
    const QList<apoio::PedidoGravado> pedidos = pedidosEm(u"/foto/logo-aurora.png"_s);
    // One tile makes one request, and it carries Ana's key in the header.
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos.first().cabecalho("Authorization"), "Bearer chave-ana");
    // Decoded at three times its drawn size.
    EXPECT_EQ(logo.imagem().width(), 132);
}

TEST_F(TelasDaEquipe, AnOwnerChangesAndRemovesTheLogoRenamesAndAPlainMembersChangeIsRefused) {
    const QString aurora =
        conta.equipes.criar(Json{{"nome", "Aurora"}}, {{kAna, u"dono"_s}, {kCarla, u"membro"_s}});
    entrar(kAna);
    abrirPagina(aurora);
    AbaAjustesDaEquipe* a = ajustes();
    EXPECT_EQ(a->findChild<QPushButton*>(u"equipe-tirar-logo"_s), nullptr) << "no logo yet";
    QTemporaryDir pasta;
    QFile f(pasta.filePath(u"logo.png"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pngDe(QSize(800, 600), Qt::darkCyan));
    // Closed before the path is handed over, so everything written is on disk when the page reads
    // the file.
    f.close();
    escolherArquivo(f.fileName());
    // The crop's answer differs in size from the chosen 800 by 600 file, so the body shows whether
    // the cropped picture was sent or the original.
    const QByteArray recortado = pngDe(QSize(512, 512), Qt::darkCyan);
    recortarDevolvendo(recortado);
    // The click starts a chain of picker, crop and PATCH. The replaced hooks answer at once, and
    // only the request has to be waited for.
    a->findChild<QToolButton*>(u"equipe-trocar-logo"_s)->click();
    ate([&] { return !corpos("PATCH", u"/"_s + aurora).isEmpty(); });
    const Json corpo = corpos("PATCH", u"/"_s + aurora).first();
    EXPECT_EQ(gestao_equipe::textoDe(corpo["foto"], "tipo"), u"image/png"_s);
    EXPECT_EQ(QByteArray::fromBase64(gestao_equipe::textoDe(corpo["foto"], "base64").toLatin1()), recortado);
    ate([&] { return AvisoNoTopo::avisosVisiveis().contains(u"Logo atualizada."_s); });
    // The remove button is drawn only when the team has a logo, so its arrival shows that the
    // details were read again after the change.
    ate([&] { return a->findChild<QPushButton*>(u"equipe-tirar-logo"_s) != nullptr; });
    const QString foto = gestao_equipe::textoDe(*a->detalhe().detalhe(), "foto");
    EXPECT_TRUE(foto.startsWith(u"/zu/equipe/foto/"_s)) << foto.toStdString();
    // The header and the selector follow the new logo.
    ate([&] { return servicos::equipeEstado().ativa() && servicos::equipeEstado().ativa()->foto == foto; });
    capturar(u"equipe-ajustes-com-logo"_s);
    // The tab was drawn again in each theme: its button as it is now.
    QPushButton* tirar = nullptr;
    ate([&] {
        tirar = a->findChild<QPushButton*>(u"equipe-tirar-logo"_s);
        return tirar && tirar->isVisible();
    });
    tirar->click();
    ate([&] { return corpos("PATCH", u"/"_s + aurora).size() == 2; });
    // Removing sends "foto" as an explicit JSON null, which is different from leaving the field
    // out.
    EXPECT_EQ(corpos("PATCH", u"/"_s + aurora)[1], (Json{{"foto", nullptr}}));
    ate([&] { return a->findChild<QPushButton*>(u"equipe-tirar-logo"_s) == nullptr; });

    // Renaming: one character after trimming sends nothing; the name goes trimmed.
    for (const auto& [digitado, enviado] :
         {std::pair{u" A "_s, false}, {u"   "_s, false}, {u"  Aurora Sul "_s, true}}) {
        // The number of requests before each row is the base: " A " leaves one character after
        // trimming and adds none, "  Aurora Sul " adds one.
        const qsizetype antes = corpos("PATCH", u"/"_s + aurora).size();
        auto renomeando = a->_renomear();
        esperarNoPainel<QLineEdit>(u"campo"_s)->setText(digitado);
        QTest::keyClick(noPainel<QLineEdit>(u"campo"_s), Qt::Key_Return);
        // The task has ended by the time the requests are counted, so an unchanged number is
        // final.
        aguardar(std::move(renomeando));
        EXPECT_EQ(corpos("PATCH", u"/"_s + aurora).size(), antes + (enviado ? 1 : 0))
            << digitado.toStdString();
    }
    EXPECT_EQ(corpos("PATCH", u"/"_s + aurora).last(), (Json{{"nome", "Aurora Sul"}}));

    // Carla sees no logo controls, and a change she sends anyway is refused by the server.
    pagina = nullptr;
    // The owner's page is closed before the account changes, so what follows is built for Carla
    // from the start.
    navegador->voltar();
    girar();
    entrar(kCarla);
    abrirPagina(aurora);
    a = ajustes();
    EXPECT_EQ(a->findChild<QToolButton*>(u"equipe-trocar-logo"_s), nullptr);
    EXPECT_EQ(a->findChild<SeletorDeCorDaEquipe*>(), nullptr);
    AvisoNoTopo::esconderAvisos();
    // She has no button to press, so the task is called directly. The hooks from above still
    // supply a file and a crop, and the change gets as far as the server.
    aguardar(a->_trocarLogo());
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Só quem administra a equipe pode fazer isso."_s});
    EXPECT_EQ(gestao_equipe::textoDe(*conta.equipes.equipe(aurora), "foto"), QString());
}

// ---- The creation wizard

TEST_F(TelasDaEquipe, TheWizardCreatesTheTeamInvitesEachAddressAndShowsTheLinkWithoutCopyingIt) {
    conta.equipes.emailsRecusados << u"volta@loja.example"_s;
    entrar(kAna);
    abrirPagina();
    // A known text in the clipboard makes it visible if the wizard copies the link without being
    // asked.
    QGuiApplication::clipboard()->setText(u"antes"_s);
    pagina->findChild<QPushButton*>(u"equipe-nova"_s)->click();
    auto* assistente = esperarNoPainel<CriarEquipeAssistente>(u"equipe-assistente"_s);
    ASSERT_NE(assistente, nullptr);
    auto* nome = noPainel<QLineEdit>(u"equipe-nome-da-equipe"_s);
    // Two characters are needed after trimming: "  L  " is five characters long and is still
    // refused, and "Lo" is enough.
    for (const auto& [texto, ok] : {std::pair{u"L"_s, false}, {u"  L  "_s, false}, {u"Lo"_s, true}}) {
        nome->setText(texto);
        EXPECT_EQ(noPainel<QPushButton>(u"equipe-proximo"_s)->isEnabled(), ok) << texto.toStdString();
    }
    nome->setText(u"  Loja Centro  "_s);
    capturar(u"equipe-assistente-nome"_s);
    // Return in the name field moves on just as the button for the next step does.
    QTest::keyClick(nome, Qt::Key_Return);
    EXPECT_EQ(assistente->passo(), 1);
    capturar(u"equipe-assistente-logo"_s);
    noPainel<QPushButton>(u"equipe-proximo"_s)->click();
    EXPECT_EQ(assistente->passo(), 2);
    EXPECT_NE(noPainel<QLabel>(u"equipe-convidar-depois"_s), nullptr);
    auto* email = noPainel<QLineEdit>(u"equipe-email-convite"_s);
    for (const QString& e : {u"A@B.com"_s, u" a@b.com "_s, u"x@semponto"_s, u"com espaco@b.com"_s}) {
        email->setText(e);
        QTest::keyClick(email, Qt::Key_Return);
    }
    EXPECT_EQ(assistente->convidados(), QStringList{u"a@b.com"_s});
    EXPECT_EQ(assistente->erro(), u"Informe um e-mail válido."_s);
    EXPECT_EQ(noPainel<QLabel>(u"equipe-convidar-depois"_s), nullptr);
    email->setText(u"volta@loja.example"_s);
    noPainel<QPushButton>(u"equipe-adicionar-email"_s)->click();
    // An address that is accepted takes away the error left by the one before.
    EXPECT_TRUE(assistente->erro().isEmpty());
    noPainel<Interruptor>(u"equipe-gerar-link"_s)->click();
    girar();
    // The address still in the field goes too.
    noPainel<QLineEdit>(u"equipe-email-convite"_s)->setText(u"Dani@Loja.example"_s);
    capturar(u"equipe-assistente-convidar"_s);
    noPainel<QPushButton>(u"equipe-criar"_s)->click();
    QLineEdit* link = nullptr;
    // The link field appears at the end of the whole run, so the creation and all invitations have
    // been sent by then.
    ate([&] { return (link = noPainel<QLineEdit>(u"equipe-link-texto"_s)) != nullptr; });
    const QList<Json> criacao = corpos("POST", QString());
    ASSERT_EQ(criacao.size(), 1);
    EXPECT_EQ(criacao.first(), (Json{{"nome", "Loja Centro"}})) << "no description, colour or logo";
    // The active team is tested for presence first, so a creation that failed ends in the
    // assertion below and not in a read through an empty value.
    const QString id = servicos::equipeEstado().ativa() ? servicos::equipeEstado().ativa()->id : QString();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(servicos::equipeEstado().ativa()->nome, u"Loja Centro"_s);
    const QList<Json> convites = corpos("POST", u"/"_s + id + u"/convites"_s);
    // Invitations go out in list order, then the address that was still in the field, now in small
    // letters, and the link last, valid for 72 hours. The refused address did not stop the ones
    // after it.
    EXPECT_EQ(convites,
              (QList<Json>{Json{{"email", "a@b.com"}}, Json{{"email", "volta@loja.example"}},
                           Json{{"email", "dani@loja.example"}}, Json{{"link", true}, {"horas", 72}}}));
    // Three addresses were tried and one was refused, which makes two sent. The refusal, the count
    // and the link share a single notice.
    EXPECT_EQ(
        AvisoNoTopo::avisosVisiveis(),
        QStringList{
            u"Equipe criada. 2 convite(s) enviado(s). Não consegui convidar: volta@loja.example Link pronto para copiar."_s});
    EXPECT_TRUE(link->text().startsWith(u"https://lumora.example/equipe/convite/"_s));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"antes"_s) << "nothing copied before the person asks";
    capturar(u"equipe-link-criado"_s);
    noPainel<QPushButton>(u"equipe-copiar-link"_s)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link->text());
    ate([&] { return pagina->abas() && pagina->equipeMostrada() == id; });
    // Index 2 is the members tab, where a newly created team opens.
    EXPECT_EQ(pagina->abas()->currentIndex(), 2);
}

TEST_F(TelasDaEquipe, TheWizardCrossFadesItsStepsAndTakesANewThemeWhileOpen) {
    entrar(kAna);
    abrirPagina();
    pagina->findChild<QPushButton*>(u"equipe-nova"_s)->click();
    auto* assistente = esperarNoPainel<CriarEquipeAssistente>(u"equipe-assistente"_s);
    ASSERT_NE(assistente, nullptr);
    noPainel<QLineEdit>(u"equipe-nome-da-equipe"_s)->setText(u"Loja Centro"_s);
    girar();
    EXPECT_EQ(assistente->passoSaindo(), nullptr) << "typing is no change of step";

    // "Próximo": the old step fades out over the new one in 180 ms.
    noPainel<QPushButton>(u"equipe-proximo"_s)->click();
    ASSERT_EQ(assistente->passo(), 1);
    // Held in a QPointer because the wizard itself disposes of the old step when the fade ends.
    QPointer<QWidget> saindo = assistente->passoSaindo();
    ASSERT_TRUE(saindo);
    EXPECT_TRUE(saindo->isVisible());
    EXPECT_DOUBLE_EQ(saindo->property("opacidade").toDouble(), 1.0);
    // The station reached goes from the empty colour to the primary one in 200 ms.
    const auto fundoDaEstacao = [&](int i) {
        // Reads the colour out of the circle's style sheet: the first declaration is cut at the
        // semicolon and its value taken after the colon, so "background: #112233; ..." gives
        // "#112233". The colour must therefore stay the first declaration there. A missing station
        // gives an empty text.
        QWidget* estacao = assistente->findChild<QWidget*>(u"equipe-passo-"_s + QString::number(i));
        QLabel* circulo = estacao ? estacao->findChild<QLabel*>() : nullptr;
        return circulo ? circulo->styleSheet().section(u';', 0, 0).section(u':', 1).trimmed() : QString();
    };
    const tema::Cores& claras = tema::atual().cores();
    // Read before the clock moves on: the colour change has started from the empty tone and has
    // not jumped to the end.
    EXPECT_EQ(fundoDaEstacao(1), claras.containerMaisAlto.name());
    // Half of 180 ms is 90. The opacity is only held to a band around the middle, so the shape of
    // the curve is left open.
    avancar(CriarEquipeAssistente::kTrocaMs / 2);
    const double meio = saindo->property("opacidade").toDouble();
    EXPECT_GT(meio, 0.2);
    EXPECT_LT(meio, 0.8);
    EXPECT_NE(fundoDaEstacao(1), claras.containerMaisAlto.name());
    EXPECT_NE(fundoDaEstacao(1), claras.primaria.name()) << "half way between";
    EXPECT_EQ(fundoDaEstacao(0), claras.primaria.name()) << "a station that stays filled does not move";
    // 200 less 90, plus 40, is 150 ms more. That makes 240 ms since the click, past the end of
    // both the fade and the colour change.
    avancar(CriarEquipeAssistente::kCorDaEstacaoMs - CriarEquipeAssistente::kTrocaMs / 2 + 40);
    girar();
    // The old step may already be deleted or only hidden; both count as gone.
    EXPECT_TRUE(saindo.isNull() || !saindo->isVisible()) << "gone when the fade ended";
    EXPECT_EQ(assistente->passoSaindo(), nullptr);
    EXPECT_EQ(fundoDaEstacao(1), claras.primaria.name());

    // The theme changes while the wizard is open: titles, step labels and stations take the
    // new colours, read back from the widgets themselves, and no fade runs for it.
    const auto corDoTexto = [&](const QString& texto) {
        // Finds a visible label by its exact text. When there is none it returns an invalid
        // colour, which does not equal a theme colour, so a missing label fails the comparison.
        for (QLabel* l : assistente->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == texto) {
                // Qt may put off applying a style to a widget. Polishing it here makes sure that
                // the palette read next holds the current colours.
                l->ensurePolished();
                return l->palette().color(l->foregroundRole());
            }
        return QColor();
    };
    // The window starts in light, so going dark first makes both passes a real change of theme.
    for (const bool escuro : {true, false}) {
        SCOPED_TRACE(escuro ? "to dark" : "back to light");
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        const tema::Cores& c = tema::atual().cores();
        EXPECT_EQ(corDoTexto(u"Nova equipe"_s), c.naSuperficie);
        EXPECT_EQ(corDoTexto(u"Logo e cor da equipe"_s), c.naSuperficie);
        EXPECT_EQ(corDoTexto(u"Logo e cor"_s), c.naSuperficie) << "the current step's label";
        EXPECT_EQ(corDoTexto(u"Convidar"_s), c.naSuperficieVariante) << "a later step's label";
        QWidget* proxima = assistente->findChild<QWidget*>(u"equipe-passo-2"_s);
        ASSERT_NE(proxima, nullptr);
        QLabel* circulo = proxima->findChild<QLabel*>();
        ASSERT_NE(circulo, nullptr);
        // Station 2 has not been reached, so its circle must show the empty tone of the new theme.
        EXPECT_TRUE(circulo->styleSheet().contains(c.containerMaisAlto.name()))
            << circulo->styleSheet().toStdString();
        // Redrawing a step for a new theme must not be taken for a change of step, which would
        // leave an old copy fading out.
        EXPECT_EQ(assistente->passoSaindo(), nullptr);
        apoio::salvarCaptura(navegador.get(), escuro ? u"equipe-assistente-depois-da-troca-escuro"_s
                                                     : u"equipe-assistente-depois-da-troca-claro"_s);
    }
    // The wizard is closed here so that the test does not end with its dialog still open.
    noPainel<QToolButton>(u"equipe-fechar-assistente"_s)->click();
}

TEST_F(TelasDaEquipe, AFailedCreationKeepsTheWizardOnItsLastStepAndSendsNoInvitation) {
    entrar(kAna);
    abrirPagina();
    // The refusal is prepared before the wizard opens, so the first attempt to create already
    // meets it.
    conta.servidor.roteirizar(
        "POST", u"/v1/zu/equipe"_s,
        apoio::conta_simulada::erro(422, "limite_equipes", u"Você chegou ao limite de equipes."_s));
    // Opened through the function and not by the page's button, which leaves the test holding the
    // task whose result it checks at the end.
    auto criando = criar_equipe::abrirCriarEquipe(pagina, servicos::equipeEstado());
    auto* assistente = esperarNoPainel<CriarEquipeAssistente>(u"equipe-assistente"_s);
    noPainel<QLineEdit>(u"equipe-nome-da-equipe"_s)->setText(u"Loja"_s);
    // Goes straight to the last step; the name already set is what the creation needs.
    assistente->irPara(2);
    noPainel<QLineEdit>(u"equipe-email-convite"_s)->setText(u"a@b.com"_s);
    noPainel<QPushButton>(u"equipe-criar"_s)->click();
    // The error is also empty before anything was sent, so the wait asks for both: creation over
    // and a message present.
    ate([&] { return !assistente->criando() && !assistente->erro().isEmpty(); });
    EXPECT_EQ(assistente->erro(), u"Você chegou ao limite de equipes."_s);
    EXPECT_EQ(assistente->passo(), 2);
    // The address was never added by hand. It was taken from the field when creating and stays
    // listed after the failure, so it need not be typed again.
    EXPECT_EQ(assistente->convidados(), QStringList{u"a@b.com"_s});
    EXPECT_TRUE(conta.servidor.pedidosEm(u"/v1/zu/equipe/"_s).isEmpty() ||
                corpos("POST", u"/convites"_s).isEmpty());
    noPainel<QToolButton>(u"equipe-fechar-assistente"_s)->click();
    // Closing without a team ends the task with an empty result.
    EXPECT_FALSE(aguardar(std::move(criando)).has_value());
}

// ---- The settings page: selector, invitations and header

TEST_F(TelasDaEquipe, TheSelectorTheHeaderAndThePendingInvitations) {
    entrar(kAna);
    const Json acesso{{"visivel", true},
                      {"equipes", Json::array({Json{{"id", "e1"},
                                                    {"nome", "Aurora"},
                                                    {"papel", "dono"},
                                                    {"membros", 5},
                                                    {"online", 3},
                                                    {"nao_lidas", 0},
                                                    {"descricao", "A loja do centro"}},
                                               Json{{"id", "e2"},
                                                    {"nome", "Boreal"},
                                                    {"papel", "membro"},
                                                    {"membros", 1},
                                                    {"online", 9},
                                                    {"nao_lidas", 4}}})},
                      {"convites", Json::array({Json{{"id", "c1"},
                                                     {"equipe_nome", "Cometa"},
                                                     {"convidado_por", "Bruno <b>"},
                                                     {"token", "tok-cometa-0000000001"}}})}};
    // Fixed answers for the summary and for declining the invitation; both are in place before the
    // page makes its first read.
    conta.servidor.roteirizar("GET", u"/v1/zu/equipe/acesso"_s, apoio::conta_simulada::comJson(200, acesso));
    conta.servidor.roteirizar("POST", u"/v1/zu/equipe/convite/recusar"_s,
                              apoio::conta_simulada::comJson(200, Json{{"ok", true}}));
    abrirPagina();
    ASSERT_EQ(pagina->equipeMostrada(), u"e1"_s);
    auto* cabecalho = pagina->findChild<CabecalhoDaEquipe*>();
    ASSERT_NE(cabecalho, nullptr);
    EXPECT_EQ(cabecalho->online(), 2) << "nobody online in the rooms: the summary's count less oneself";
    EXPECT_EQ(cabecalho->findChild<QLabel*>(u"equipe-resumo-membros"_s)->text(), u"5 membros"_s);
    EXPECT_EQ(cabecalho->findChild<QLabel*>(u"equipe-resumo-online"_s)->text(), u"2 online"_s);
    EXPECT_NE(cabecalho->findChild<QLabel*>(u"equipe-resumo-papel"_s), nullptr);
    EXPECT_NE(cabecalho->findChild<QLabel*>(u"equipe-descricao"_s), nullptr);
    EXPECT_EQ(cabecalho->findChild<QWidget*>(u"equipe-logo"_s)->toolTip(), u"Logo e ajustes da equipe"_s);
    // Opens on Membros, and the list of labels below confirms that this is the third of six tabs.
    EXPECT_EQ(pagina->abas()->currentIndex(), 2);
    EXPECT_EQ(pagina->abas()->count(), 6);
    QStringList rotulos;
    for (int i = 0; i < 6; ++i)
        rotulos << pagina->abas()->tabText(i);
    EXPECT_EQ(rotulos,
              (QStringList{u"Tarefas"_s, u"Memória"_s, u"Membros"_s, u"Uso"_s, u"Registro"_s, u"Ajustes"_s}));
    // The pending invitation stands above the tabs, its names as plain text.
    QWidget* convite = pagina->findChild<QWidget*>(u"equipe-convite-c1"_s);
    ASSERT_NE(convite, nullptr);
    // The inviter's name contains "<b>". With plain text set, Qt shows it as typed and does not
    // read it as markup.
    EXPECT_EQ(convite->findChild<QLabel*>(u"convite-titulo"_s)->textFormat(), Qt::PlainText);
    capturar(u"equipe-pagina-com-convite"_s);
    // Each theme drew the head again: the header as it is now.
    cabecalho = pagina->findChild<CabecalhoDaEquipe*>();
    ASSERT_NE(cabecalho, nullptr);
    // The logo leads to the settings tab.
    QTest::mouseClick(cabecalho->findChild<QWidget*>(u"equipe-logo"_s), Qt::LeftButton);
    // Index 5 is the last tab, Ajustes.
    EXPECT_EQ(pagina->abas()->currentIndex(), 5);

    pagina->findChild<QPushButton*>(u"equipe-seletor"_s)->click();
    QWidget* menu = nullptr;
    // The menu is searched for in the navigator and not in the page.
    ate([&] { return (menu = navegador->findChild<QWidget*>(u"equipe-seletor-menu"_s)) != nullptr; });
    auto* e1 = menu->findChild<QPushButton*>(u"equipe-opcao-e1"_s);
    auto* e2 = menu->findChild<QPushButton*>(u"equipe-opcao-e2"_s);
    ASSERT_TRUE(e1 && e2);
    // The summary line puts the member count before the role, and the other team shows the
    // singular form for one.
    EXPECT_EQ(e1->findChild<QLabel*>(u"equipe-opcao-resumo"_s)->text(), u"5 membros · Dono"_s);
    EXPECT_EQ(e2->findChild<QLabel*>(u"equipe-opcao-resumo"_s)->text(), u"1 membro · Membro"_s);
    // With nothing unread there is no badge at all, instead of one that shows zero.
    EXPECT_EQ(e1->findChild<QLabel*>(u"equipe-opcao-nao-lidas"_s), nullptr);
    EXPECT_EQ(e2->findChild<QLabel*>(u"equipe-opcao-nao-lidas"_s)->text(), u"4"_s);
    EXPECT_NE(menu->findChild<QPushButton*>(u"equipe-opcao-nova"_s), nullptr);
    EXPECT_NE(menu->findChild<QPushButton*>(u"equipe-opcao-link"_s), nullptr);
    capturar(u"equipe-seletor"_s);
    e2->click();
    ate([&] { return pagina->equipeMostrada() == u"e2"_s; });
    EXPECT_EQ(pagina->abas()->currentIndex(), 2) << "another team starts again on Membros";
    cabecalho = pagina->findChild<CabecalhoDaEquipe*>();
    EXPECT_EQ(cabecalho->online(), 1) << "9 online in the summary, within its single member";
    // The role stands in the header for the owner of the first team but not for a plain member,
    // and the logo's hint then falls back to the team's name.
    EXPECT_EQ(cabecalho->findChild<QLabel*>(u"equipe-resumo-papel"_s), nullptr);
    EXPECT_EQ(cabecalho->findChild<QWidget*>(u"equipe-logo"_s)->toolTip(), u"Boreal"_s);
    // A narrow window hides the description and draws the smaller logo.
    navegador->resize(560, 700);
    girar();
    // The header is looked up again because the change of width may have drawn it anew.
    EXPECT_EQ(pagina->findChild<CabecalhoDaEquipe*>()->findChild<QWidget*>(u"equipe-logo"_s)->width(), 38);

    pagina->findChild<QWidget*>(u"equipe-convite-c1"_s)
        ->findChild<QPushButton*>(u"convite-recusar"_s)
        ->click();
    // The request leaves after the click has returned, so it is waited for before its body is
    // read.
    ate([&] { return !corpos("POST", u"/convite/recusar"_s).isEmpty(); });
    EXPECT_EQ(corpos("POST", u"/convite/recusar"_s).first(), (Json{{"token", "tok-cometa-0000000001"}}));
}

TEST_F(TelasDaEquipe, WithoutATeamThePageIntroducesTeamsAndJoinsWithAPastedLink) {
    // Bruno owns the team and Ana is in none, so her page has only the introduction to show.
    const QString aurora = conta.equipes.criar(Json{{"nome", "Aurora"}}, {{kBruno, u"dono"_s}});
    entrar(kBruno);
    const Json c = aguardar(
        EquipeApi::pedir("POST", u"/"_s + aurora + u"/convites"_s, Json{{"link", true}, {"horas", 72}}));
    const QString link = gestao_equipe::textoDe(c, "link");
    entrar(kAna);
    abrirPagina();
    EXPECT_NE(pagina->findChild<QLabel*>(u"equipe-sem-equipe"_s), nullptr);
    EXPECT_NE(pagina->findChild<QPushButton*>(u"equipe-nova"_s), nullptr);
    capturar(u"equipe-sem-equipe"_s);
    pagina->findChild<QPushButton*>(u"equipe-tenho-convite"_s)->click();
    // The blanks around the link imitate a careless paste; the token that is sent must not contain
    // them.
    esperarNoPainel<QLineEdit>(u"campo"_s)->setText(u"  "_s + link + u"  "_s);
    QTest::keyClick(noPainel<QLineEdit>(u"campo"_s), Qt::Key_Return);
    ate([&] { return !pedidosEm(u"/convite"_s).isEmpty(); });
    // The token alone travels, not the whole link.
    EXPECT_EQ(pedidosEm(u"/convite"_s).first().consulta, u"token="_s + link.section(u'/', -1));
    esperarNoPainel<QPushButton>(u"equipe-aceitar-convite"_s)->click();
    // Accepting is enough: the page moves to the joined team without being opened again.
    ate([&] { return pagina->equipeMostrada() == aurora; });
}

// ---- Tasks, memory, audit log and usage

TEST_F(TelasDaEquipe, TasksShowTheirStateAndChangeAndAreCreatedOnlyWithATitle) {
    const QString aurora =
        conta.equipes.criar(Json{{"nome", "Aurora"}}, {{kAna, u"dono"_s}, {kCarla, u"membro"_s}});
    Json& e = *conta.equipes.equipe(aurora);
    // The first state, "revisar", is one the tab does not know, and it is shown as "Aberta". A
    // task without a person and one with a blank name read the same.
    e["tarefas"] = Json::array(
        {Json{{"id", "t1"}, {"titulo", "Trocar a vitrine"}, {"estado", "revisar"}},
         Json{{"id", "t2"}, {"titulo", "Inventário"}, {"estado", "cancelada"}, {"responsavel_nome", "Carla"}},
         Json{{"id", "t3"}, {"titulo", "Caixa"}, {"estado", "fazendo"}, {"responsavel_nome", ""}}});
    // Carla is a plain member, so everything below also shows that changing and creating tasks
    // needs no higher role.
    entrar(kCarla);
    abrirPagina(aurora);
    auto* t = aba<AbaTarefas>(u"tarefas-"_s);
    ate([&] { return t->itens()->size() == 3; });
    const QStringList esperados{u"Aberta · sem responsável"_s, u"Cancelada · Carla"_s,
                                u"Fazendo · sem responsável"_s};
    for (int i = 0; i < 3; ++i) {
        QWidget* linha = t->findChild<QWidget*>(u"equipe-tarefa-t"_s + QString::number(i + 1));
        ASSERT_NE(linha, nullptr);
        EXPECT_EQ(linha->findChild<QLabel*>(u"tarefa-subtitulo"_s)->text(), esperados[i]);
        // Only the cancelled task, the second row, has its title struck through.
        EXPECT_EQ(linha->findChild<QLabel*>(u"tarefa-titulo"_s)->font().strikeOut(), i == 1);
    }
    capturar(u"equipe-tarefas"_s);
    // The same state is sent too, then the list is read again.
    const qsizetype leituras = pedidosEm(u"/"_s + aurora + u"/tarefas"_s).size();
    // Both tasks are awaited, so the change and the reading after it are done before anything is
    // counted.
    aguardar(t->_mudar(t->itens()->at(2), u"fazendo"_s));
    aguardar(t->_mudar(t->itens()->at(0), u"feita"_s));
    EXPECT_EQ(corpos("PATCH", u"/tarefa/t3"_s), (QList<Json>{Json{{"estado", "fazendo"}}}));
    EXPECT_EQ(corpos("PATCH", u"/tarefa/t1"_s), (QList<Json>{Json{{"estado", "feita"}}}));
    // Each change costs one fresh read of the list, so two changes add two, the one that altered
    // nothing included.
    EXPECT_EQ(pedidosEm(u"/"_s + aurora + u"/tarefas"_s).size(), leituras + 2);
    EXPECT_EQ(
        t->findChild<QWidget*>(u"equipe-tarefa-t1"_s)->findChild<QLabel*>(u"tarefa-subtitulo"_s)->text(),
        u"Feita · sem responsável"_s);
    // New tasks: blank sends nothing, "Ninguém ainda" sends no one, a member goes by id.
    const struct {
        QString titulo;
        // Index 0 is "Ninguém ainda", so the members begin at 1, and the expected body shows that
        // the first of them is Ana.
        int responsavel; // index in the drop-down
        std::optional<Json> corpo;
    } novas[] = {
        {u"   "_s, 0, std::nullopt},
        {u"  Comprar fita  "_s, 0, Json{{"titulo", "Comprar fita"}}},
        {u"Fechar o caixa"_s, 1, Json{{"titulo", "Fechar o caixa"}, {"responsavel_id", kAna.toStdString()}}},
    };
    for (const auto& n : novas) {
        const qsizetype antes = corpos("POST", u"/"_s + aurora + u"/tarefas"_s).size();
        // The task runs as far as its dialog and waits there. It is awaited only after the button
        // was pressed, and a blank title also ends it.
        auto criando = t->_nova();
        esperarNoPainel<QLineEdit>(u"equipe-tarefa-titulo"_s)->setText(n.titulo);
        noPainel<QComboBox>(u"equipe-tarefa-responsavel"_s)->setCurrentIndex(n.responsavel);
        EXPECT_EQ(noPainel<QComboBox>(u"equipe-tarefa-responsavel"_s)->itemText(0), u"Ninguém ainda"_s);
        noPainel<QPushButton>(u"equipe-tarefa-criar"_s)->click();
        aguardar(std::move(criando));
        const QList<Json> enviados = corpos("POST", u"/"_s + aurora + u"/tarefas"_s);
        ASSERT_EQ(enviados.size(), antes + (n.corpo ? 1 : 0)) << n.titulo.toStdString();
        if (n.corpo) EXPECT_EQ(enviados.last(), *n.corpo);
    }
    // Three tasks from the start and the two with a title make five.
    ate([&] { return t->itens()->size() == 5; });
    // Only the id was sent; the name shown comes from the list as the server returned it.
    EXPECT_EQ(gestao_equipe::textoDe(t->itens()->last(), "responsavel_nome"), u"Ana"_s);
}

TEST_F(TelasDaEquipe, MemoryIsEditedOnlyWithTheRightAndAFailedSaveKeepsWhatWasTyped) {
    const QString aurora =
        conta.equipes.criar(Json{{"nome", "Aurora"}}, {{kAna, u"dono"_s}, {kCarla, u"membro"_s}});
    conta.equipes.equipe(aurora)->operator[]("memoria") =
        Json::array({Json{{"id", "m1"},
                          {"pergunta", "Horário?"},
                          {"resposta", "9h às 18h\nSábado até 13h"},
                          {"criado_por", "Ana"}}});
    entrar(kAna);
    abrirPagina(aurora);
    auto* m = aba<AbaMemoria>(u"memoria-"_s);
    // The right to edit arrives with the loaded memory, so the button is looked for only after
    // that.
    ate([&] { return m->podeEditar(); });
    EXPECT_NE(m->findChild<QPushButton*>(u"equipe-nova-memoria"_s), nullptr);
    // The author is added below the answer as a line of its own.
    EXPECT_EQ(m->findChild<QLabel*>(u"memoria-resposta"_s)->text(), u"9h às 18h\nSábado até 13h\nPor Ana"_s);
    capturar(u"equipe-memoria-editavel"_s);
    // A new pair goes without "id", an edit with it; the texts exactly as typed.
    auto ensinando = m->_editar(std::nullopt);
    esperarNoPainel<QLineEdit>(u"equipe-memoria-pergunta"_s)->setText(u" Wi-Fi? "_s);
    noPainel<QPlainTextEdit>(u"equipe-memoria-resposta"_s)->setPlainText(u""_s);
    noPainel<QPushButton>(u"equipe-memoria-salvar"_s)->click();
    // Finished before the next dialog is opened: both use the same names for their fields, and a
    // lookup could otherwise find the wrong one.
    aguardar(std::move(ensinando));
    auto editando = m->_editar(m->itens()->first());
    // An edit starts from the texts already stored.
    EXPECT_EQ(esperarNoPainel<QLineEdit>(u"equipe-memoria-pergunta"_s)->text(), u"Horário?"_s);
    noPainel<QPlainTextEdit>(u"equipe-memoria-resposta"_s)->setPlainText(u"8h às 17h"_s);
    noPainel<QPushButton>(u"equipe-memoria-salvar"_s)->click();
    aguardar(std::move(editando));
    EXPECT_EQ(corpos("POST", u"/"_s + aurora + u"/memoria"_s),
              (QList<Json>{Json{{"pergunta", " Wi-Fi? "}, {"resposta", ""}},
                           Json{{"id", "m1"}, {"pergunta", "Horário?"}, {"resposta", "8h às 17h"}}}));
    // Two pairs exist by now. The first is "m1", so the one taught above is what remains.
    aguardar(m->_apagar(m->itens()->first()));
    EXPECT_EQ(pedidosEm(u"/memoria/m1"_s).size(), 1);
    ate([&] { return m->itens()->size() == 1; });

    // Carla may not edit: no button, no menus; "pode_editar" counts only as the JSON true.
    pagina = nullptr;
    navegador->voltar();
    girar();
    entrar(kCarla);
    abrirPagina(aurora);
    // The earlier tab belonged to the page that was closed, so it is looked up again in Carla's.
    m = aba<AbaMemoria>(u"memoria-"_s);
    ate([&] { return m->itens()->size() == 1; });
    EXPECT_FALSE(m->podeEditar());
    EXPECT_EQ(m->findChild<QPushButton*>(u"equipe-nova-memoria"_s), nullptr);
    EXPECT_EQ(m->findChild<QToolButton*>(u"memoria-menu"_s), nullptr);
    // What she saves anyway is refused, and the dialog comes back with her texts.
    AvisoNoTopo::esconderAvisos();
    // Called directly, because without the right there is no button that leads here.
    auto salvando = m->_editar(std::nullopt);
    esperarNoPainel<QLineEdit>(u"equipe-memoria-pergunta"_s)->setText(u"Senha do Wi-Fi?"_s);
    noPainel<QPlainTextEdit>(u"equipe-memoria-resposta"_s)->setPlainText(u"Pergunte no caixa"_s);
    noPainel<QPushButton>(u"equipe-memoria-salvar"_s)->click();
    // The notice is waited for first. The dialog just used has fields with the same names, and
    // looking straight away could find those and not the ones that come back.
    ate([&] {
        return AvisoNoTopo::avisosVisiveis().contains(u"Só quem administra a equipe pode fazer isso."_s);
    });
    QLineEdit* pergunta = nullptr;
    ate([&] { return (pergunta = noPainel<QLineEdit>(u"equipe-memoria-pergunta"_s)) != nullptr; });
    EXPECT_EQ(pergunta->text(), u"Senha do Wi-Fi?"_s);
    EXPECT_EQ(noPainel<QPlainTextEdit>(u"equipe-memoria-resposta"_s)->toPlainText(), u"Pergunte no caixa"_s);
    // While the dialog keeps coming back the task cannot end; cancelling is what lets the wait
    // below finish.
    noPainel<QPushButton>(u"cancelar"_s)->click();
    aguardar(std::move(salvando));
}

TEST_F(TelasDaEquipe, TheAuditLogGroupsByDayFiltersByKindAndAFailedFirstLoadCanBeTriedAgain) {
    const QString aurora = conta.equipes.criar(Json{{"nome", "Aurora"}}, {{kAna, u"dono"_s}});
    // The log keeps seconds while the clock gives milliseconds, hence the division by 1000. Three
    // days are then 3 times 86400 seconds.
    const qint64 agora = relogio::agoraMs() / 1000;
    // The order is deliberate: two entries close to now, one from three days ago and one from now
    // again. The tab must keep this order and not sort it. Among them are an action it does not
    // know and a name that contains markup.
    conta.equipes.equipe(aurora)->operator[]("registro") = Json::array({
        Json{{"acao", "entrou"}, {"ator", "Bruno <i>"}, {"detalhe", "email"}, {"quando", agora}},
        Json{{"acao", "xyz"}, {"ator", "Ana"}, {"alvo", "algo"}, {"quando", agora - 60}},
        Json{{"acao", "equipe_paga"}, {"ator", "Ana"}, {"detalhe", "talvez"}, {"quando", agora - 86400 * 3}},
        Json{{"acao", "renomeou"}, {"ator", "Ana"}, {"alvo", "Aurora"}, {"quando", agora}},
    });
    // The failure is in place before the page opens, so it meets the tab's very first read.
    conta.servidor.roteirizarEmSequencia(
        "GET", u"/v1/zu/equipe/"_s + aurora + u"/registro"_s,
        {apoio::conta_simulada::erro(500, "falhou", u"O registro não respondeu."_s)});
    entrar(kAna);
    abrirPagina(aurora);
    auto* r = aba<AbaRegistroDaEquipe>(u"registro-"_s);
    QLabel* falha = nullptr;
    ate([&] { return (falha = r->findChild<QLabel*>(u"equipe-aba-falha"_s)) != nullptr; });
    EXPECT_EQ(falha->text(), u"O registro não respondeu."_s);
    conta.servidor.roteirizar("GET", u"/v1/zu/equipe/"_s + aurora + u"/registro"_s,
                              [&](const apoio::PedidoGravado&) {
                                  return apoio::conta_simulada::comJson(
                                      200, Json{{"data", (*conta.equipes.equipe(aurora))["registro"]}});
                              });
    r->findChild<QPushButton*>(u"equipe-aba-tentar"_s)->click();
    // The list has a value only after a read that succeeded; during the failure it was absent,
    // which is not the same as empty.
    ate([&] { return r->itens().has_value(); });
    QStringList dias, frases;
    for (QLabel* l : r->findChildren<QLabel*>(u"registro-dia"_s))
        dias << l->text();
    // The phrases are rich text. Turning them back into plain text shows what a person reads, and
    // "<i>" must come through as letters.
    for (QLabel* l : r->findChildren<QLabel*>(u"registro-frase"_s))
        frases << QTextDocumentFragment::fromHtml(l->text()).toPlainText();
    // Out of day order: "Hoje" heads twice.
    EXPECT_EQ(dias.size(), 3);
    EXPECT_EQ(dias.first(), u"Hoje"_s);
    EXPECT_EQ(dias.last(), u"Hoje"_s);
    // An unknown action is shown by its raw code between the person and the target. The value
    // "talvez" reads as switched off.
    EXPECT_EQ(frases, (QStringList{u"Bruno <i> entrou pelo convite por e-mail"_s, u"Ana xyz algo"_s,
                                   u"Ana mudou \"a equipe paga\": desligada"_s,
                                   u"Ana renomeou a equipe para Aurora"_s}));
    QList<bool> ultimas;
    for (QWidget* w : r->findChildren<QWidget*>(u"registro-item"_s))
        ultimas << w->property("ultimaDoDia").toBool();
    // The first entry is followed by another of the same day. The second closes today, the third
    // is alone in its day, and the fourth closes the second "Hoje".
    EXPECT_EQ(ultimas, (QList<bool>{false, true, true, true}));
    capturar(u"equipe-registro"_s);
    // One entry is about people and three fall under settings, the unknown action among them.
    // Together they make the four shown without a filter.
    const struct {
        const char16_t* filtro;
        int quantas;
    } filtros[] = {{u"pessoas", 1}, {u"ajustes", 3}, {u"moderacao", 0}, {u"todos", 4}};
    for (const auto& f : filtros) {
        r->findChild<QPushButton*>(u"registro-filtro-"_s + QString::fromUtf16(f.filtro))->click();
        EXPECT_EQ(r->mostradas().size(), f.quantas) << QString::fromUtf16(f.filtro).toStdString();
        // The text for an empty list must appear exactly when a filter leaves nothing.
        EXPECT_EQ(r->findChild<QLabel*>(u"registro-vazio"_s) != nullptr, f.quantas == 0);
    }
    // A later failed reload keeps what is shown.
    conta.servidor.roteirizar("GET", u"/v1/zu/equipe/"_s + aurora + u"/registro"_s,
                              apoio::conta_simulada::erro(500, "falhou", u"O registro não respondeu."_s));
    aguardar(r->_carregar());
    // The entries read before are still there. The failure text takes the tab only when there is
    // nothing to show.
    EXPECT_EQ(r->itens()->size(), 4);
    EXPECT_EQ(r->findChild<QLabel*>(u"equipe-aba-falha"_s), nullptr);
}

TEST_F(TelasDaEquipe, UsageTotalsTheChartAndTheBarsFollowTheMeasure) {
    // A value above zero gets at least 4, since 1 of 5,000,000 would round to nothing on a bar of
    // 200. 50 of 100 gives half, 300 of 100 is cut at the full width, and a maximum of zero gives
    // no bar. On a track only 3 wide, the minimum gives way to the track.
    for (const auto& [valor, maximo, largura, preenchido] : {std::tuple{0LL, 100LL, 200, 0},
                                                             {1LL, 5'000'000LL, 200, 4},
                                                             {50LL, 100LL, 200, 100},
                                                             {300LL, 100LL, 200, 200},
                                                             {5LL, 0LL, 200, 0},
                                                             {1LL, 1LL, 3, 3}})
        EXPECT_EQ(AbaUsoDaEquipe::larguraDaBarra(valor, maximo, largura), preenchido)
            << valor << "/" << maximo;
    const QString aurora =
        conta.equipes.criar(Json{{"nome", "Aurora"}}, {{kAna, u"dono"_s}, {kBruno, u"membro"_s}});
    Json& e = *conta.equipes.equipe(aurora);
    // Two very different amounts show both ways of writing them: 2,400,000 becomes "2.4 mi" and 1
    // stays a plain number.
    e["uso_tokens"] = Json{{kAna.toStdString(), 2'400'000}, {kBruno.toStdString(), 1}};
    entrar(kAna);
    abrirPagina(aurora);
    auto* u = aba<AbaUsoDaEquipe>(u"uso-"_s);
    ate([&] { return u->uso().has_value(); });
    EXPECT_EQ(u->findChild<QWidget*>(u"uso-numeros"_s)->findChildren<QLabel*>(u"numero-valor"_s).size(), 3)
        << "no tile for tokens paid by the team";
    // Nobody has asked anything yet, so a text takes the place of the chart although tokens were
    // already used.
    EXPECT_NE(u->findChild<QLabel*>(u"uso-sem-pedidos"_s), nullptr);
    QStringList valores;
    for (QLabel* l :
         u->findChild<QWidget*>(u"uso-cartao-pessoas"_s)->findChildren<QLabel*>(u"uso-barra-valor"_s))
        valores << l->text();
    EXPECT_EQ(valores, (QStringList{u"2.4 mi tokens"_s, u"1 tokens"_s}));
    capturar(u"equipe-uso"_s);
    // With requests and a paid share: the chart, four tiles, and plain integers per request.
    const QString sala = conta.equipes.criarSala(aurora, Json{{"tipo", "canal"}, {"nome", "vendas"}}, kAna);
    // Three requests by Bruno, sent one after the other, which the chart then reports as a maximum
    // of three in a day.
    for (int i = 0; i < 3; ++i)
        conta.equipes.mensagemNaSala(sala, kBruno, u"pergunta"_s, u"prompt"_s);
    // The record is still the one held by reference from above, so writing to it changes what the
    // next read returns. A paid amount brings the fourth tile.
    e["uso_pago"] = Json{{kBruno.toStdString(), 1500}};
    aguardar(u->_carregar());
    EXPECT_EQ(u->findChild<QWidget*>(u"uso-numeros"_s)->findChildren<QLabel*>(u"numero-valor"_s).size(), 4);
    EXPECT_EQ(u->findChild<QLabel*>(u"uso-maximo"_s)->text(), u"máximo 3 por dia"_s);
    u->findChild<QPushButton*>(u"uso-medida-pedidos"_s)->click();
    valores.clear();
    for (QLabel* l :
         u->findChild<QWidget*>(u"uso-cartao-pessoas"_s)->findChildren<QLabel*>(u"uso-barra-valor"_s))
        valores << l->text();
    // Ana stays first although she has no requests: a change of measure changes the figures here
    // and not the order of the people.
    EXPECT_EQ(valores, (QStringList{u"0 pedidos"_s, u"3 pedidos"_s}));
    EXPECT_EQ(u->medida(), u"pedidos"_s);
    // A reload draws the tab again, and the chosen measure must not fall back to tokens.
    aguardar(u->_carregar());
    EXPECT_EQ(u->medida(), u"pedidos"_s) << "the measure survives a reload";
    EXPECT_NE(u->findChild<QWidget*>(u"uso-cartao-salas"_s)->findChild<QLabel*>(u"uso-icone-canal"_s),
              nullptr);
    capturar(u"equipe-uso-com-pedidos"_s);
}

// ---- A theme change while the page is open

TEST_F(TelasDaEquipe, TheSettingsPageAndItsTabsTakeANewThemeWhileOpen) {
    const QString aurora =
        conta.equipes.criar(Json{{"nome", "Aurora"}}, {{kAna, u"dono"_s}, {kBruno, u"membro"_s}});
    (*conta.equipes.equipe(aurora))["tarefas"] =
        Json::array({Json{{"id", "t1"}, {"titulo", "Trocar a vitrine"}, {"estado", "aberta"}}});
    entrar(kAna);
    abrirPagina(aurora);
    // Texts in the normal text colour, each on the tab that shows it ("" for the page's head).
    const struct {
        const char16_t* aba;
        QString texto;
    } textos[] = {
        {u"", u"Aurora"_s},
        {u"tarefas-", u"Trocar a vitrine"_s},
        {u"membros-", u"Bruno"_s},
        {u"ajustes-", u"A equipe paga"_s},
    };
    // Accepts only labels that are visible, so the tab has to be in front. An invalid colour means
    // that the text is not on screen yet.
    const auto corDe = [&](QWidget* onde, const QString& texto) {
        for (QLabel* l : onde->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == texto) {
                l->ensurePolished();
                return l->palette().color(l->foregroundRole());
            }
        return QColor();
    };
    // Dark comes first because the page opened in light; going back then tests the change in the
    // other direction too.
    for (const bool escuro : {true, false}) {
        SCOPED_TRACE(escuro ? "to dark" : "back to light");
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girar();
        for (const auto& t : textos) {
            SCOPED_TRACE(t.texto.toStdString());
            const QString prefixo = QString::fromUtf16(t.aba);
            // Opening a tab also brings it to the front, which the search for visible labels
            // needs. The cast gives both branches the same type.
            QWidget* onde = prefixo.isEmpty() ? static_cast<QWidget*>(pagina) : aba<QWidget>(prefixo);
            QColor cor;
            // The label may be drawn anew some turns after the change of theme, so the search is
            // repeated until it finds one.
            ate([&] { return (cor = corDe(onde, t.texto)).isValid(); });
            EXPECT_EQ(cor, tema::atual().cores().naSuperficie);
        }
    }
    aba<QWidget>(u"tarefas-"_s);
    capturar(u"equipe-tarefas-depois-da-troca"_s);
}

// ---- Pulling a tab down reads it again

TEST_F(TelasDaEquipe, EveryTabReadsItsPathAgainWhenPulledDownFromItsTop) {
    const QString aurora =
        conta.equipes.criar(Json{{"nome", "Aurora"}}, {{kAna, u"dono"_s}, {kBruno, u"membro"_s}});
    entrar(kAna);
    abrirPagina(aurora);
    // The members and settings tabs read the same address. Their reads add up in one count, and
    // this is why each tab is compared with its own starting number.
    const struct {
        const char16_t* prefixo;
        QString caminho; // the GET each load sends
    } abas[] = {
        {u"tarefas-", u"/"_s + aurora + u"/tarefas"_s},
        {u"memoria-", u"/"_s + aurora + u"/memoria"_s},
        {u"membros-", u"/"_s + aurora},
        {u"uso-", u"/"_s + aurora + u"/uso"_s},
        {u"registro-", u"/"_s + aurora + u"/registro"_s},
        {u"ajustes-", u"/"_s + aurora},
    };
    for (const auto& a : abas) {
        const QString prefixo = QString::fromUtf16(a.prefixo);
        SCOPED_TRACE(prefixo.toStdString());
        QWidget* aberta = aba<QWidget>(prefixo);
        const auto leituras = [&] { return corpos("GET", a.caminho).size(); };
        // Its body is the scrolling column that takes a pull.
        QAbstractScrollArea* corpo = nullptr;
        // Takes a scroll area only if it is visible and has a pull handler attached. The pointer
        // is cleared on each pass, because a redraw can replace the area found the time before.
        ate([&] {
            corpo = nullptr;
            for (QAbstractScrollArea* s : aberta->findChildren<QAbstractScrollArea*>())
                if (s->isVisible() && PuxarParaAtualizar::de(s)) corpo = s;
            return corpo != nullptr;
        });
        ASSERT_NE(corpo, nullptr);
        // The tasks and memory tabs draw their empty list before the first answer: the body
        // on screen does not mean the read reached the server yet.
        ate([&] { return leituras() >= 1; });
        girar();
        // Taken only after the first read has arrived and the loop has turned, so that a late
        // first load is not mistaken for one caused by a pull.
        const qsizetype antes = leituras();
        ASSERT_GE(antes, 1) << "loaded once when made";
        if (prefixo == u"tarefas-") {
            // Mid-pull, as a person sees it, in both themes; let go there, it springs back.
            for (const bool escuro : {false, true}) {
                tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
                girar();
                // The change of theme may have replaced the body, so the one that takes the pull
                // is looked up again.
                ate([&] {
                    for (QAbstractScrollArea* s : aberta->findChildren<QAbstractScrollArea*>())
                        if (s->isVisible() && PuxarParaAtualizar::de(s)) corpo = s;
                    return PuxarParaAtualizar::de(corpo) != nullptr;
                });
                // With the last argument false the button stays down after 90, which leaves the
                // pull held half way for the picture.
                apoio::puxarParaBaixo(corpo, 90, false);
                ASSERT_EQ(PuxarParaAtualizar::de(corpo)->estado(), PuxarParaAtualizar::Estado::puxando);
                apoio::salvarCaptura(navegador.get(), escuro ? u"equipe-tarefas-puxando-escuro"_s
                                                             : u"equipe-tarefas-puxando-claro"_s);
                // The release is built by hand to end the pull held above. It goes to the
                // viewport, where the pull is being followed.
                const QPoint solta(corpo->viewport()->width() / 2, 100);
                QMouseEvent e(QEvent::MouseButtonRelease, QPointF(solta),
                              QPointF(corpo->viewport()->mapToGlobal(solta)), Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier);
                // Delivered at once and not queued, so the state can be read on the next line.
                QApplication::sendEvent(corpo->viewport(), &e);
                EXPECT_EQ(PuxarParaAtualizar::de(corpo)->estado(), PuxarParaAtualizar::Estado::parado);
            }
            tema::aplicar(tema::Modo::claro, 1.0);
            girar();
            // Back in light the body may be a new one again, and the pulls below must act on the
            // one now on screen.
            ate([&] {
                for (QAbstractScrollArea* s : aberta->findChildren<QAbstractScrollArea*>())
                    if (s->isVisible() && PuxarParaAtualizar::de(s)) corpo = s;
                return PuxarParaAtualizar::de(corpo) != nullptr;
            });
            EXPECT_EQ(leituras(), antes) << "a pull let go short reads nothing";
        }
        // Let go at 60, the pull does not count; the 200 after it does.
        apoio::puxarParaBaixo(corpo, 60);
        girar();
        EXPECT_EQ(leituras(), antes) << "a short pull reads nothing";
        apoio::puxarParaBaixo(corpo, 200);
        // The state changes as the pull is released, before the request has been answered.
        EXPECT_EQ(PuxarParaAtualizar::de(corpo)->estado(), PuxarParaAtualizar::Estado::atualizando);
        ate([&] { return leituras() == antes + 1; });
        EXPECT_EQ(leituras(), antes + 1);
        // The answer drew the tab again; no indicator is left turning.
        ate([&] {
            // Every indicator under the tab is looked at, since the redraw may leave an old one
            // beside the new. One that is still visible keeps the wait going.
            for (QWidget* i : aberta->findChildren<QWidget*>(u"puxar-para-atualizar"_s))
                if (i->isVisible()) return false;
            return true;
        });
        girar();
        // Counted again after the redraw, which must not itself start another read.
        EXPECT_EQ(leituras(), antes + 1) << "one pull, one read";
    }
}

} // namespace
