/*
 * Checks the sender pictures shown with notices, both as drawn PNG bytes and as files kept on
 * disk. Drawing tests go through the static renderizar and compare pixels or whole images, while
 * file tests go through preparar, which returns a path, and limpar, which removes the folder.
 * Photo loaders are coroutines held back by a trigger or by a manual clock, so timeouts and
 * clearing happen at exact points. The folder outlives a single test, so the fixture clears it
 * before and after each one.
 */
#include "core/avisos/avatar_do_aviso.h"
#include "plataforma/pastas.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray pngDe(const QImage& img) {
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// A flat colour lets a test recognise the photo from one pixel of the drawn result.
QByteArray foto(QColor cor, int lado = 64) {
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(cor);
    return pngDe(img);
}

// Leaves the photo, badge letter and loader unset, so a sender built here is drawn with initials
// until a test adds more.
RemetenteDoAviso remetente(const QString& nome, const QString& chave) {
    RemetenteDoAviso r;
    r.nome = nome;
    r.chave = chave;
    return r;
}

QImage desenhado(const RemetenteDoAviso& r) {
    return QImage::fromData(apoio::aguardar(AvataresDosAvisos::renderizar(r)), "PNG");
}

// The teardown also runs when an ASSERT ends a test early, so a manual clock installed by one test
// can't leak into the next.
class AvatarTest : public ::testing::Test {
protected:
    void SetUp() override { apoio::aguardar(a.limpar()); }
    void TearDown() override {
        apoio::aguardar(a.limpar());
        relogio::RelogioManual::desinstalar();
    }
    AvataresDosAvisos a;
};

} // namespace

TEST_F(AvatarTest, DrawsTheInitialsOnTheKeysColourOrThePhotoInACircle) {
    const QImage iniciais = desenhado(remetente(u"ana maria souza"_qs, u"canal:wa/1"_qs));
    ASSERT_EQ(iniciais.size(), QSize(128, 128));
    // The circle's centre is near (64, 64) with a radius of at most 64; (1, 1) is about 89 pixels
    // away, so it must be outside.
    EXPECT_EQ(qAlpha(iniciais.pixel(1, 1)), 0) << "fora do círculo fica transparente";
    // 44 pixels left of the centre: inside the circle but clear of its soft edge and of the
    // initials, so the exact background colour can be looked up in the palette.
    const QRgb fundo = iniciais.pixel(20, 64);
    const QRgb paleta[] = {0xFF4763A9, 0xFF227969, 0xFF875599, 0xFFA45438};
    EXPECT_NE(std::find(std::begin(paleta), std::end(paleta), fundo), std::end(paleta));

    RemetenteDoAviso comFoto = remetente(u"Ana"_qs, u"canal:wa/1"_qs);
    comFoto.foto = foto(Qt::green);
    comFoto.letraDoSelo = u"W"_qs;
    const QImage img = desenhado(comFoto);
    // Sampled left of the centre, away from the badge at the lower right.
    EXPECT_EQ(QColor(img.pixel(40, 64)), QColor(Qt::green));
    EXPECT_EQ(QColor(img.pixel(106, 90)), QColor(0xFF227969)) << "o selo no canto";

    apoio::salvarCaptura(iniciais, u"avatar_iniciais"_qs);
    apoio::salvarCaptura(img, u"avatar_foto_selo"_qs);
}

TEST_F(AvatarTest, APhotoAboveTheLimitOrUndecodableFallsBackToTheInitials) {
    const RemetenteDoAviso semFoto = remetente(u"Bia"_qs, u"k"_qs);
    const QImage iniciais = desenhado(semFoto);
    QByteArray grande = foto(Qt::green);
    // Pads to 131,073 bytes, one above the limit of 131,072, so only the size can cause the
    // fallback.
    grande.append(QByteArray(131'073 - grande.size(), '\0')); // still decodable, but too many bytes
    ASSERT_EQ(grande.size(), 131'073);
    RemetenteDoAviso r = semFoto;
    r.foto = grande;
    EXPECT_EQ(desenhado(r), iniciais);
    r.foto = QByteArray("não é imagem");
    EXPECT_EQ(desenhado(r), iniciais);
    // A picture of more than 4,194,304 pixels is not decoded.
    QImage enorme(2'049, 2'049, QImage::Format_Mono);
    // 2,049 x 2,049 is 4,198,401 pixels, just over the limit. One bit per pixel and a uniform fill
    // keep the PNG small, so the byte limit can't be what rejects it.
    enorme.fill(0);
    r.foto = pngDe(enorme);
    ASSERT_LE(r.foto->size(), 131'072);
    EXPECT_EQ(desenhado(r), iniciais);
}

TEST_F(AvatarTest, TheLoaderIsWaitedForAtMostFiveSeconds) {
    auto& relogio = relogio::RelogioManual::instalar();
    espera_com_prazo::Gatilho nunca;
    RemetenteDoAviso r = remetente(u"Caio"_qs, u"k"_qs);
    r.carregarFoto = [&nunca]() -> QCoro::Task<std::optional<QByteArray>> {
        co_await espera_com_prazo::proximo(nunca);
        co_return std::nullopt;
    };
    bool fim = false;
    QByteArray png;
    // The sender and the output pointers are passed as parameters because a coroutine frame keeps
    // its parameters, whereas captures would die with this temporary lambda at the end of the
    // statement.
    auto t = [](RemetenteDoAviso rr, QByteArray* saida, bool* terminou) -> QCoro::Task<> {
        *saida = co_await AvataresDosAvisos::renderizar(rr);
        *terminou = true;
    }(r, &png, &fim);
    // 4,999 ms must not end the wait; the one further millisecond reaches 5,000 and does.
    relogio.avancar(4'999);
    QCoreApplication::processEvents();
    EXPECT_FALSE(fim);
    relogio.avancar(1);
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    EXPECT_EQ(QImage::fromData(png), desenhado(remetente(u"Caio"_qs, u"k"_qs)));
    // The loader that lost the race still ends (its result is dropped).
    Q_EMIT nunca.disparou();
    // The condition never holds, so the event loop runs for the whole limit. That lets the loader
    // finish while the trigger it captured by reference still exists.
    apoio::girarAte([] { return false; }, 20);

    RemetenteDoAviso carregada = remetente(u"Caio"_qs, u"k"_qs);
    carregada.carregarFoto = []() -> QCoro::Task<std::optional<QByteArray>> { co_return foto(Qt::blue); };
    EXPECT_EQ(QColor(desenhado(carregada).pixel(40, 64)), QColor(Qt::blue));
}

TEST_F(AvatarTest, OneFilePerDistinctSenderInAPrivateFolderAtMost128) {
    RemetenteDoAviso r = remetente(u"Ana"_qs, u"k"_qs);
    r.foto = foto(Qt::red);
    const QString primeiro = apoio::aguardar(a.preparar(r));
    // The same sender with the same photo gets the same path back; changing only the photo gives
    // another file.
    EXPECT_EQ(apoio::aguardar(a.preparar(r)), primeiro);
    RemetenteDoAviso outraFoto = r;
    outraFoto.foto = foto(Qt::blue);
    const QString segundo = apoio::aguardar(a.preparar(outraFoto));
    EXPECT_NE(segundo, primeiro);
    EXPECT_EQ(QFileInfo(QFileInfo(primeiro).path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_EQ(QFileInfo(primeiro).fileName(), AvataresDosAvisos::chaveParaTeste(r) + u".png");

    // Two pictures exist already, so 127 more make 129 and exactly one has to go.
    for (int i = 0; i < 127; ++i)
        apoio::aguardar(a.preparar(remetente(QString::number(i), u"k"_qs)));
    EXPECT_EQ(a.quantidadeProntosParaTeste(), 128);
    EXPECT_FALSE(QFile::exists(primeiro)) << "o mais antigo sai";
    EXPECT_TRUE(QFile::exists(segundo));
}

// The pictures live under the app's own data, never in the shared temporary folder: a run
// that ends without its clean-up leaves them there, and the next run's first picture clears
// them (a link among them goes itself, never what it points at).
TEST_F(AvatarTest, AnEarlierRunsPicturesAreClearedAtTheFirstPictureOfARun) {
    const QString primeiro = apoio::aguardar(a.preparar(remetente(u"Ana"_qs, u"k"_qs)));
    const QString pasta = QFileInfo(primeiro).path();
    EXPECT_TRUE(primeiro.startsWith(pastas::suporteDoApp() + u'/')) << primeiro.toStdString();
    // A run that died: its state is gone (as limpar leaves it), its files are back.
    apoio::aguardar(a.limpar());
    // Rebuilds the leftovers by hand: an old picture and a link to a file outside the folder.
    ASSERT_TRUE(QDir().mkpath(pasta));
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString velho = pasta + u'/' + QString(64, u'a') + u".png"_qs;
    QFile f(velho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("velho");
    f.close();
    const QString alvo = pastas::suporteDoApp() + u"/de-fora.png"_qs;
    QFile fora(alvo);
    ASSERT_TRUE(fora.open(QIODevice::WriteOnly));
    fora.write("intacto");
    fora.close();
    ASSERT_TRUE(QFile::link(alvo, pasta + u"/ligado.png"_qs));

    const QString novo = apoio::aguardar(a.preparar(remetente(u"Bia"_qs, u"k"_qs)));
    EXPECT_EQ(QFileInfo(novo).path(), pasta);
    EXPECT_TRUE(QFileInfo(novo).isFile());
    EXPECT_FALSE(QFileInfo::exists(velho));
    // Asks about the link itself, since an existence check follows links and would report on the
    // target.
    EXPECT_FALSE(QFileInfo(pasta + u"/ligado.png"_qs).isSymLink());
    ASSERT_TRUE(fora.open(QIODevice::ReadOnly));
    EXPECT_EQ(fora.readAll(), "intacto");
    QFile::remove(alvo);
}

TEST_F(AvatarTest, ClearingDeletesTheFolderAndFailsARenderingUnderWay) {
    const QString caminho = apoio::aguardar(a.preparar(remetente(u"Ana"_qs, u"k"_qs)));
    const QString pasta = QFileInfo(caminho).path();
    espera_com_prazo::Gatilho solta;
    RemetenteDoAviso lento = remetente(u"Lento"_qs, u"k"_qs);
    lento.carregarFoto = [&solta]() -> QCoro::Task<std::optional<QByteArray>> {
        co_await espera_com_prazo::proximo(solta);
        co_return std::nullopt;
    };
    // Both calls stop at the trigger, so the clearing below happens while the rendering is still
    // waiting for its photo.
    auto pendente = a.preparar(lento);
    auto mesmo = a.preparar(lento); // shares the rendering under way
    apoio::aguardar(a.limpar());
    EXPECT_FALSE(QFileInfo::exists(pasta));
    // Released only after the clearing, so the rendering resumes to find its state gone and must
    // fail instead of writing a file into the deleted folder.
    Q_EMIT solta.disparou();
    // Pointers are used because the tasks can be moved but not copied. Both callers must get the
    // error, not just the one that started the rendering.
    for (auto* t : {&pendente, &mesmo}) {
        try {
            apoio::aguardar(std::move(*t));
            ADD_FAILURE() << "renderização sobreviveu à limpeza";
        } catch (const ErroDeEstado& e) {
            EXPECT_EQ(e.mensagem(), u"conta alterada");
        }
    }
}
