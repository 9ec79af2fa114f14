// The inbox's media cache, the media saved for the system and the files a person attaches:
// real files on disk, with hostile entries planted where the cache reads and writes.

#include "mensagens/banco/midia_mensagens.h"

#include "apoio/caminhos_hostis.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "data/store.h"
#include "mensagens/banco/banco_mensagens.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

template <class T> QString falhaDe(QCoro::Task<T>&& t) {
    try {
        aguardar(std::move(t));
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return u"outra: "_s + QString::fromUtf8(e.what());
    }
    return u"(sem falha)"_s;
}

class MidiaDasMensagens : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        BancoMensagens::definirPastaParaTeste(cena.raiz());
        // The messaging folder is private, as the store makes it.
        ASSERT_EQ(::chmod(QFile::encodeName(cena.raiz()).constData(), 0700), 0);
        ASSERT_TRUE(QDir().mkpath(cena.raiz() + u"/midia"_s));
        // The cache's key comes from the store of the signed-in account.
        chave = aguardar(BancoMensagens::de(servicos::store(), u"u1"_s))->chaveDaMidia();
    }
    void TearDown() override {
        midia_mensagens::definirTetoDoCacheParaTeste(std::nullopt);
        aguardar(BancoMensagens::fechar());
        BancoMensagens::definirPastaParaTeste(std::nullopt);
    }
    // The folder a medium's file lies in (made, for planting there).
    QString pastaDe(const QString& conta, const QString& id) {
        const QString pasta = QFileInfo(midia_mensagens::arquivoDaMidia(conta, id)).absolutePath();
        EXPECT_TRUE(QDir().mkpath(pasta));
        return pasta;
    }
    apoio::CenaHostil cena{u"mensagens"_s};
    QByteArray chave;
};

TEST_F(MidiaDasMensagens, NomeSeguroDeCadaNome) {
    const std::tuple<QString, QString, QString> casos[] = {
        {u"foto.png"_s, u"image/png"_s, u"foto.png"_s},
        {u"C:\\Users\\bia\\nota fiscal.pdf"_s, u"application/pdf"_s, u"nota fiscal.pdf"_s},
        {u"../../etc/passwd"_s, u""_s, u"passwd"_s},
        {u"a<b>c:d\"e|f?g*h.txt"_s, u""_s, u"a_b_c_d_e_f_g_h.txt"_s},
        {u"linha\nquebrada\x1b.txt"_s, u""_s, u"linha_quebrada_.txt"_s},
        {u"  "_s, u"image/jpeg; q=1"_s, u"arquivo.jpg"_s},
        {u"pasta/.."_s, u"audio/ogg"_s, u"arquivo.ogg"_s},
        {u"."_s, u"text/x-coisa"_s, u"arquivo.bin"_s},
    };
    for (const auto& [nome, mime, esperado] : casos)
        EXPECT_EQ(midia_mensagens::nomeSeguro(nome, mime), esperado) << nome.toStdString();
    // Too long: cut from the front, whole characters, the extension kept.
    const QString longo = QString(100, u'é') + u".pdf"_s;
    const QString cortado = midia_mensagens::nomeSeguro(longo, u"application/pdf"_s);
    EXPECT_LE(cortado.toUtf8().size(), 128);
    EXPECT_TRUE(cortado.endsWith(u"éé.pdf")) << cortado.toStdString();
    const QString emojis = QString(70, u'x').replace(u"x"_s, u"😀"_s) + u".png"_s;
    const QString semMeioEmoji = midia_mensagens::nomeSeguro(emojis, u"image/png"_s);
    EXPECT_FALSE(semMeioEmoji.at(0).isLowSurrogate());
    EXPECT_LE(semMeioEmoji.toUtf8().size(), 128);
}

TEST_F(MidiaDasMensagens, OCacheGuardaELeUmaMidiaPorContaEId) {
    const QString arquivo = midia_mensagens::arquivoDaMidia(u"whatsapp:1"_s, u"m1"_s);
    EXPECT_EQ(QFileInfo(arquivo).fileName().size(), 32);
    EXPECT_NE(arquivo, midia_mensagens::arquivoDaMidia(u"whatsapp:2"_s, u"m1"_s));
    // Ids from a peer never shape the path: it is always one hashed name in one hashed folder of
    // the cache.
    for (const QString& id : {u"../../../etc/passwd"_s, u"/tmp/x"_s, u"a\0b"_s}) {
        const QFileInfo hostil(midia_mensagens::arquivoDaMidia(u"../conta"_s, id));
        EXPECT_EQ(QFileInfo(hostil.absolutePath()).absolutePath(), QDir(cena.raiz()).filePath(u"midia"_s));
        EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{24}$"_s)
                        .match(QFileInfo(hostil.absolutePath()).fileName())
                        .hasMatch());
        EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(hostil.fileName()).hasMatch());
    }
    EXPECT_EQ(aguardar(midia_mensagens::lerMidiaDoAparelho(chave, u"whatsapp:1"_s, u"m1"_s)), std::nullopt);
    aguardar(midia_mensagens::guardarMidiaNoAparelho(chave, u"whatsapp:1"_s, u"m1"_s, QByteArray("foto")));
    EXPECT_EQ(aguardar(midia_mensagens::lerMidiaDoAparelho(chave, u"whatsapp:1"_s, u"m1"_s)),
              std::optional<QByteArray>(QByteArray("foto")));
    EXPECT_EQ(QFileInfo(arquivo).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // An empty media id is never cached.
    aguardar(midia_mensagens::guardarMidiaNoAparelho(chave, u"whatsapp:1"_s, u""_s, QByteArray("x")));
    EXPECT_FALSE(QFileInfo::exists(midia_mensagens::arquivoDaMidia(u"whatsapp:1"_s, u""_s)));
}

TEST_F(MidiaDasMensagens, UmaEntradaHostilNoLugarDaMidiaNuncaELidaNemSeguida) {
    const apoio::TipoHostil tipos[] = {
        apoio::TipoHostil::linkParaArquivoFora,
        apoio::TipoHostil::linkParaPastaFora,
        apoio::TipoHostil::linkParaDevZero,
        apoio::TipoHostil::fifo,
        apoio::TipoHostil::soquete,
        apoio::TipoHostil::enorme,
    };
    int n = 0;
    for (const apoio::TipoHostil tipo : tipos) {
        const QString id = u"hostil-"_s + QString::number(++n);
        SCOPED_TRACE(id.toStdString());
        pastaDe(u"whatsapp:1"_s, id);
        ASSERT_TRUE(cena.plantar(tipo, midia_mensagens::relativoDaMidiaParaTeste(u"whatsapp:1"_s, id)));
        QElapsedTimer relogio;
        relogio.start();
        EXPECT_EQ(aguardar(midia_mensagens::lerMidiaDoAparelho(chave, u"whatsapp:1"_s, id)), std::nullopt);
        EXPECT_LT(relogio.elapsed(), 10'000);
        // Writing the downloaded medium replaces the entry, never writes through it.
        aguardar(midia_mensagens::guardarMidiaNoAparelho(chave, u"whatsapp:1"_s, id, QByteArray("baixada")));
        EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
    }
}

TEST_F(MidiaDasMensagens, AMidiaParaOSistemaFicaAoLadoDoCacheUmaVez) {
    const QString caminho = aguardar(midia_mensagens::arquivoParaSistema(
        u"whatsapp:1"_s, u"m1"_s, u"../relatório.pdf"_s, u"application/pdf"_s, "%PDF-1"));
    EXPECT_EQ(caminho, midia_mensagens::arquivoDaMidia(u"whatsapp:1"_s, u"m1"_s) + u"--relatório.pdf"_s);
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "%PDF-1");
    f.close();
    // A second save keeps the file that is there.
    EXPECT_EQ(aguardar(midia_mensagens::arquivoParaSistema(u"whatsapp:1"_s, u"m1"_s, u"relatório.pdf"_s,
                                                           u"application/pdf"_s, "outro")),
              caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "%PDF-1");

    // A link planted under the saved name is refused, and nothing outside is written.
    const QString relativo =
        midia_mensagens::relativoDaMidiaParaTeste(u"whatsapp:1"_s, u"m2"_s) + u"--x.pdf"_s;
    pastaDe(u"whatsapp:1"_s, u"m2"_s);
    ASSERT_TRUE(cena.plantar(apoio::TipoHostil::linkParaArquivoFora, relativo));
    EXPECT_EQ(falhaDe(midia_mensagens::arquivoParaSistema(u"whatsapp:1"_s, u"m2"_s, u"x.pdf"_s,
                                                          u"application/pdf"_s, "novo")),
              u"Não foi possível salvar");
    EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
}

// The disk never holds a cached medium in clear: its file opens only with this store's key and
// only under its own name.
TEST_F(MidiaDasMensagens, OCacheGuardaAMidiaSeladaPresaAoSeuNome) {
    const QByteArray foto = "foto-do-documento-de-identidade-0042";
    aguardar(midia_mensagens::guardarMidiaNoAparelho(chave, u"whatsapp:1"_s, u"m1"_s, foto));
    QFile f(midia_mensagens::arquivoDaMidia(u"whatsapp:1"_s, u"m1"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray noDisco = f.readAll();
    f.close();
    EXPECT_FALSE(noDisco.contains("documento-de-identidade"));
    EXPECT_EQ(noDisco.size(), foto.size() + 12 + 16);
    EXPECT_EQ(aguardar(midia_mensagens::lerMidiaDoAparelho(chave, u"whatsapp:1"_s, u"m1"_s)),
              std::optional<QByteArray>(foto));
    // Another account's store has another key.
    const QByteArray outra = aguardar(BancoMensagens::de(servicos::store(), u"u2"_s))->chaveDaMidia();
    EXPECT_NE(outra, chave);
    EXPECT_EQ(aguardar(midia_mensagens::lerMidiaDoAparelho(outra, u"whatsapp:1"_s, u"m1"_s)), std::nullopt);
    // The file copied under another medium's name does not open there.
    const QString outroNome = midia_mensagens::arquivoDaMidia(u"whatsapp:1"_s, u"m2"_s);
    ASSERT_TRUE(QFile::copy(f.fileName(), outroNome));
    EXPECT_EQ(aguardar(midia_mensagens::lerMidiaDoAparelho(chave, u"whatsapp:1"_s, u"m2"_s)), std::nullopt);
}

// Past its ceiling the cache lets its oldest files go (what was saved for the system counts too),
// and a medium an older version left in clear straight in the cache's folder goes at once.
TEST_F(MidiaDasMensagens, PassadoOTetoAsMaisAntigasSaem) {
    const QString legado = QDir(cena.raiz()).filePath(u"midia/"_s + QString(32, u'a'));
    {
        QFile f(legado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("foto antiga em claro");
    }
    // Room for three sealed media of 1,000 bytes, not four.
    midia_mensagens::definirTetoDoCacheParaTeste(3 * (1'000 + 28) + 500);
    for (int n = 1; n <= 5; ++n)
        aguardar(midia_mensagens::guardarMidiaNoAparelho(chave, u"whatsapp:%1"_s.arg(n % 2), u"m%1"_s.arg(n),
                                                         QByteArray(1'000, char('0' + n))));
    EXPECT_FALSE(QFileInfo::exists(legado));
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const auto lida = aguardar(
            midia_mensagens::lerMidiaDoAparelho(chave, u"whatsapp:%1"_s.arg(n % 2), u"m%1"_s.arg(n)));
        EXPECT_EQ(lida.has_value(), n >= 3);
    }
    // A copy for the system is the newest: an older cached file makes room for it.
    aguardar(midia_mensagens::arquivoParaSistema(u"whatsapp:0"_s, u"m6"_s, u"nota.pdf"_s,
                                                 u"application/pdf"_s, QByteArray(1'000, 'p')));
    EXPECT_FALSE(aguardar(midia_mensagens::lerMidiaDoAparelho(chave, u"whatsapp:1"_s, u"m3"_s)).has_value());
    EXPECT_TRUE(aguardar(midia_mensagens::lerMidiaDoAparelho(chave, u"whatsapp:1"_s, u"m5"_s)).has_value());
}

// A channel account removed from the store leaves no file of its media behind; another account's
// stay.
TEST_F(MidiaDasMensagens, UmaContaApagadaNaoDeixaMidia) {
    const auto b = aguardar(BancoMensagens::de(servicos::store(), u"u1"_s));
    aguardar(midia_mensagens::guardarMidiaNoAparelho(chave, u"whatsapp:1"_s, u"m1"_s, "um"));
    aguardar(midia_mensagens::guardarMidiaNoAparelho(chave, u"whatsapp:1"_s, u"m2"_s, "dois"));
    const QString paraOSistema = aguardar(
        midia_mensagens::arquivoParaSistema(u"whatsapp:1"_s, u"m1"_s, u"foto.png"_s, u"image/png"_s, "um"));
    aguardar(midia_mensagens::guardarMidiaNoAparelho(chave, u"whatsapp:2"_s, u"m1"_s, "outra"));
    const QString daConta =
        QFileInfo(midia_mensagens::arquivoDaMidia(u"whatsapp:1"_s, u"m1"_s)).absolutePath();
    ASSERT_TRUE(QFileInfo::exists(paraOSistema));

    aguardar(b->apagarConta(u"whatsapp:1"_s));
    EXPECT_FALSE(QFileInfo::exists(daConta));
    EXPECT_FALSE(QFileInfo::exists(paraOSistema));
    EXPECT_EQ(aguardar(midia_mensagens::lerMidiaDoAparelho(chave, u"whatsapp:2"_s, u"m1"_s)),
              std::optional<QByteArray>("outra"));
    EXPECT_TRUE(cena.foraIntacto());
}

TEST_F(MidiaDasMensagens, UmAnexoEUmArquivoComumDe1ByteA16MiB) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString png = pasta.filePath(u"<b>foto.png"_s);
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0'));
    f.close();
    const Mensageiro::Anexo a = aguardar(midia_mensagens::lerAnexo(png));
    EXPECT_EQ(a.nome, u"<b>foto.png");
    EXPECT_EQ(a.mime, u"image/png");
    EXPECT_EQ(a.bytes.size(), 72);

    const QString vazio = pasta.filePath(u"vazio.txt"_s);
    QFile(vazio).open(QIODevice::WriteOnly);
    EXPECT_EQ(falhaDe(midia_mensagens::lerAnexo(vazio)), u"Este arquivo está vazio.");

    const QString grande = pasta.filePath(u"grande.bin"_s);
    QFile g(grande);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly) && g.resize(Mensageiro::kMaiorAnexo + 1));
    g.close();
    EXPECT_EQ(falhaDe(midia_mensagens::lerAnexo(grande)),
              u"Este arquivo passa de 16 MB e não pode ser anexado.");
    QFile exato(pasta.filePath(u"exato.bin"_s));
    ASSERT_TRUE(exato.open(QIODevice::WriteOnly) && exato.resize(Mensageiro::kMaiorAnexo));
    exato.close();
    EXPECT_EQ(aguardar(midia_mensagens::lerAnexo(exato.fileName())).bytes.size(), Mensageiro::kMaiorAnexo);

    // A FIFO nobody writes to, a device and a missing file are refused at once.
    const QString fifo = pasta.filePath(u"fila"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& caminho : {fifo, u"/dev/zero"_s, pasta.filePath(u"sumiu.txt"_s), pasta.path()}) {
        QElapsedTimer relogio;
        relogio.start();
        const QString falha = falhaDe(midia_mensagens::lerAnexo(caminho));
        EXPECT_NE(falha, u"(sem falha)") << caminho.toStdString();
        EXPECT_FALSE(falha.startsWith(u"outra")) << falha.toStdString();
        EXPECT_LT(relogio.elapsed(), 10'000);
    }
}

} // namespace
