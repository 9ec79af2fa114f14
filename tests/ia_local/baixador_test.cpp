/*
 * Runs downloads against a simulated host and judges them by the state and message of the
 * Download, the bytes left on disk and the requests the host recorded. A test usually fills
 * hf.arquivos or installs a handler in hf.antes, starts a download, waits until the downloader is
 * idle and then inspects the result. The DownloadPtr follows the same download through a pause or
 * an error and a later retomar, so one pointer is enough for both phases. hf.pedidos keeps
 * growing, so a test clears it before a phase whose requests it counts. The registry tests put a
 * second Baixador on the same registry file to stand for a restart of the program.
 */
#include "ia_local/baixador.h"

#include "apoio/hf_simulado.h"
#include "apoio/tarefa.h"
#include "core/rede/servidor_http.h"

#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using namespace apoio_ia_local;

namespace {

// Typed qint64 so that products such as 5 * GiB are computed in 64 bits; as int they would
// overflow.
constexpr qint64 GiB = 1'073'741'824;

// Makes bytes that can be predicted but still show a misplaced join. Since 7 and 23 share no
// factor, the pattern goes through 23 different values before it repeats: from 'a' it runs a, h,
// o, v, then (4 * 7) % 23 = 5 gives f. A resume joined at the wrong offset therefore changes the
// content unless the slip is a multiple of 23. Different seeds keep the data of different files
// apart.
QByteArray bytesDeTeste(int n, char semente = 'a') {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(semente + (i * 7) % 23);
    return b;
}

// Each entry of arquivos gives the file's name, announced size and expected SHA-256, in that
// order. The announced values need not match what the host serves, and several tests make them
// differ on purpose.
ModeloParaBaixar modeloDe(const QString& id, const QString& repo, QList<ArquivoDoModelo> arquivos) {
    ModeloParaBaixar m;
    m.id = id;
    m.nome = id;
    m.repo = repo;
    m.arquivos = std::move(arquivos);
    m.curado = true;
    return m;
}

// Gives each test its own temporary folder, simulated host and downloader. Members are destroyed
// in reverse order, so the downloader goes first, while the host, the folder and the livre value
// that its callback reads are still there.
class Baixar : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }
    QString base() const { return pasta.filePath(u"modelos"_s); }
    QString caminho(const QString& rel) const { return QDir(base()).filePath(rel); }
    // Creates the missing folders first, because QFile does not. The ASSERT leaves only this
    // helper when it fails, so the test that called it still runs on with the failure recorded.
    void gravar(const QString& rel, const QByteArray& b) {
        QDir().mkpath(QFileInfo(caminho(rel)).path());
        QFile f(caminho(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
    // A missing file reads as a marker instead of an empty array, so a comparison with expected
    // content fails visibly and an absent file can't be mistaken for an empty one.
    QByteArray ler(const QString& rel) const {
        QFile f(caminho(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
    // Runs the event loop until the downloader has nothing left to do, which covers errors as well
    // as success, so the caller must still check the state.
    DownloadPtr baixarEEsperar(Baixador& b, const ModeloParaBaixar& m) {
        DownloadPtr d = b.baixar(m, base());
        apoio::aguardar(b.ocioso());
        return d;
    }

    QTemporaryDir pasta;
    HfSimulado hf;
    // The free space reported to the downloader, read again on every call, so a test can change it
    // between two attempts. Left empty it gives no figure, and the downloads go ahead without one.
    std::optional<qint64> livre;
    // Captures this and not a copy of livre, which is what lets a value assigned later take
    // effect. It must stay declared after livre.
    Baixador baixador{[this](const QString&) { return livre; }};
};

TEST_F(Baixar, ArquivoNovoChegaConferidoNaPastaDoRepositorio) {
    const QByteArray b = bytesDeTeste(5000);
    hf.arquivos.insert(u"/org/m-GGUF/resolve/main/sub/m-Q4_K_M.gguf"_s, b);
    const DownloadPtr d = baixarEEsperar(
        baixador, modeloDe(u"m"_s, u"org/m-GGUF"_s, {{u"sub/m-Q4_K_M.gguf"_s, b.size(), sha(b)}}));
    EXPECT_EQ(d->estado, EstadoDoDownload::concluido) << d->erro.toStdString();
    EXPECT_EQ(d->baixados, b.size());
    EXPECT_DOUBLE_EQ(d->progresso(), 1.0);
    EXPECT_EQ(ler(u"org/m-GGUF/sub/m-Q4_K_M.gguf"_s), b);
    EXPECT_FALSE(QFile::exists(caminho(u"org/m-GGUF/sub/m-Q4_K_M.gguf.part"_s)));
    // One request without a range: with no partial file there is nothing to resume, and the digest
    // is known beforehand, so the file itself is all that is asked for.
    ASSERT_EQ(hf.pedidos.size(), 1);
    EXPECT_TRUE(hf.pedidos[0].cabecalho("range").isEmpty());
    EXPECT_EQ(hf.pedidos[0].cabecalho("user-agent"), "ChatLumoraIA");

    // A file already there with its exact size is not asked for again.
    hf.pedidos.clear();
    // A fresh downloader knows nothing of the first download, so finding the file complete can
    // only come from what is on disk.
    Baixador outro{[](const QString&) { return std::nullopt; }};
    const DownloadPtr e = baixarEEsperar(
        outro, modeloDe(u"m"_s, u"org/m-GGUF"_s, {{u"sub/m-Q4_K_M.gguf"_s, b.size(), sha(b)}}));
    EXPECT_EQ(e->estado, EstadoDoDownload::concluido);
    EXPECT_TRUE(hf.pedidos.isEmpty());
}

// A partial file of 100 bytes against each answer the host may give to "bytes=100-".
TEST_F(Baixar, RetomadaPorFaixaConformeAResposta) {
    const QByteArray b = bytesDeTeste(3000, 'k');
    // parte is what already lies on disk before the request, and ignorarRange makes the host
    // answer a range request with the whole file. In the "200" case the part holds 100 wrong
    // bytes, so appending to it instead of starting over would spoil the content.
    struct Caso {
        const char* nome;
        bool ignorarRange;
        QByteArray parte;
        EstadoDoDownload estado;
    } casos[] = {
        {"206 acrescenta", false, b.left(100), EstadoDoDownload::concluido},
        {"200 recomeça", true, QByteArray(100, 'x'), EstadoDoDownload::concluido},
        {"416 finaliza a parte completa", false, b, EstadoDoDownload::concluido},
        {"parte maior que o arquivo recomeça", false, bytesDeTeste(3500, 'y'), EstadoDoDownload::concluido},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The previous case left a finished f.gguf with the exact size, which would end the next
        // case without a request.
        QDir(base()).removeRecursively();
        hf.pedidos.clear();
        hf.ignorarRange = c.ignorarRange;
        hf.arquivos.insert(u"/o/r/resolve/main/f.gguf"_s, b);
        gravar(u"o/r/f.gguf.part"_s, c.parte);
        // Each case gets its own downloader, because they all use the id "r" and the list of one
        // case must not reach the next.
        Baixador bx{[](const QString&) { return std::nullopt; }};
        const DownloadPtr d =
            baixarEEsperar(bx, modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, b.size(), sha(b)}}));
        EXPECT_EQ(d->estado, c.estado) << d->erro.toStdString();
        EXPECT_EQ(ler(u"o/r/f.gguf"_s), b);
        EXPECT_FALSE(QFile::exists(caminho(u"o/r/f.gguf.part"_s)));
        // A part of 100 bytes has to ask for the rest from byte 100. One of 3500 bytes for a file
        // of 3000 can't be a prefix of it, so the request must carry no range. A part of exactly
        // 3000 bytes falls in neither branch, and there only the result is checked.
        if (c.parte.size() < b.size()) {
            ASSERT_EQ(hf.pedidos.size(), 1);
            EXPECT_EQ(hf.pedidos[0].cabecalho("range"), "bytes=100-");
        } else if (c.parte.size() > b.size()) {
            ASSERT_EQ(hf.pedidos.size(), 1);
            EXPECT_TRUE(hf.pedidos[0].cabecalho("range").isEmpty());
        }
    }
}

TEST_F(Baixar, ConexaoCortadaGuardaAParteEContinuarCompleta) {
    const QByteArray b = bytesDeTeste(200'000, 'c');
    hf.arquivos.insert(u"/o/r/resolve/main/f.gguf"_s, b);
    // The host drops the connection partway through the 200,000 bytes.
    hf.cortarEm = 70'000;
    const ModeloParaBaixar m = modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, b.size(), sha(b)}});
    const DownloadPtr d = baixarEEsperar(baixador, m);
    EXPECT_EQ(d->estado, EstadoDoDownload::erro);
    EXPECT_EQ(d->erro, u"A conexão caiu. Toque em \"Continuar\" para retomar de onde parou."_s);
    // How much reached the disk before the cut is not fixed, so the test asks only for a non-empty
    // true prefix and takes its length as the offset expected in the later range request.
    const QByteArray parte = ler(u"o/r/f.gguf.part"_s);
    EXPECT_GT(parte.size(), 0);
    EXPECT_EQ(parte, b.left(parte.size()));

    // Without lifting the cut, the resumed request could be dropped as well.
    hf.cortarEm.reset();
    hf.pedidos.clear();
    baixador.retomar(u"r"_s);
    apoio::aguardar(baixador.ocioso());
    EXPECT_EQ(d->estado, EstadoDoDownload::concluido) << d->erro.toStdString();
    ASSERT_EQ(hf.pedidos.size(), 1);
    EXPECT_EQ(hf.pedidos[0].cabecalho("range"), "bytes=" + QByteArray::number(parte.size()) + "-");
    EXPECT_EQ(ler(u"o/r/f.gguf"_s), b);
}

TEST_F(Baixar, DigestDiferenteApagaAParteEORecomecoVemDoZero) {
    const QByteArray b = bytesDeTeste(4000);
    hf.arquivos.insert(u"/o/r/resolve/main/f.gguf"_s, b);
    // A well-formed digest of other bytes. The size announced is right, so the digest is the only
    // check that can fail.
    const QString errado = sha("outra coisa");
    const DownloadPtr d =
        baixarEEsperar(baixador, modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, b.size(), errado}}));
    EXPECT_EQ(d->estado, EstadoDoDownload::erro);
    EXPECT_EQ(
        d->erro,
        u"O arquivo chegou diferente do original (SHA-256 não confere) e foi apagado. Baixe de novo."_s);
    EXPECT_FALSE(QFile::exists(caminho(u"o/r/f.gguf.part"_s)));
    EXPECT_FALSE(QFile::exists(caminho(u"o/r/f.gguf"_s)));
    // The resume must ask for the file from the start, since the rejected part is gone. The digest
    // is still the wrong one, so this attempt is judged only by its request.
    hf.pedidos.clear();
    baixador.retomar(u"r"_s);
    apoio::aguardar(baixador.ocioso());
    ASSERT_EQ(hf.pedidos.size(), 1);
    EXPECT_TRUE(hf.pedidos[0].cabecalho("range").isEmpty());

    // A file shorter than announced stays as a partial file for "Continuar".
    const QByteArray curto = bytesDeTeste(1000);
    // The host serves 1000 bytes of an announced 5000, and the digest given is that of the short
    // body. The message about an incomplete file therefore shows that the size is judged in its
    // own right and that a matching digest doesn't make up for it.
    hf.arquivos.insert(u"/o/c/resolve/main/f.gguf"_s, curto);
    const DownloadPtr c =
        baixarEEsperar(baixador, modeloDe(u"c"_s, u"o/c"_s, {{u"f.gguf"_s, 5000, sha(curto)}}));
    EXPECT_EQ(c->erro, u"O arquivo chegou incompleto. Toque em \"Continuar\" para completar."_s);
    EXPECT_EQ(ler(u"o/c/f.gguf.part"_s), curto);
}

TEST_F(Baixar, SemDigestSoBaixaComOQueORepositorioPublica) {
    const QByteArray b = bytesDeTeste(2000);
    hf.arquivos.insert(u"/o/r/resolve/main/f.gguf"_s, b);
    // An empty digest, with no digestPublicado set yet, leaves nothing to check the file against.
    // The download has to stop before it makes a request, not after it has fetched bytes it can't
    // verify.
    const ModeloParaBaixar m = modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, b.size(), QString()}});
    const DownloadPtr d = baixarEEsperar(baixador, m);
    EXPECT_EQ(d->estado, EstadoDoDownload::erro);
    EXPECT_EQ(
        d->erro,
        u"Não consegui conferir a assinatura (SHA-256) deste modelo. Tente de novo em alguns minutos."_s);
    EXPECT_TRUE(hf.pedidos.isEmpty());

    QStringList perguntas;
    // The downloader asks this hook when the model brings no digest. It answers in upper case,
    // while the model must end up holding the value as sha(b) writes it, so a plain text
    // comparison of the two forms would fail here.
    baixador.digestPublicado = [&](QString repo, QString arquivo) -> QCoro::Task<std::optional<QString>> {
        perguntas << repo + u':' + arquivo;
        co_return sha(b).toUpper();
    };
    baixador.retomar(u"r"_s);
    apoio::aguardar(baixador.ocioso());
    EXPECT_EQ(d->estado, EstadoDoDownload::concluido) << d->erro.toStdString();
    // The hook is asked once, with the repository and the file name as the model gives them.
    EXPECT_EQ(perguntas, QStringList{u"o/r:f.gguf"_s});
    EXPECT_EQ(d->modelo.arquivos[0].sha256, sha(b));
}

TEST_F(Baixar, StatusDoServidorViramFrasesParaAPessoa) {
    struct Caso {
        int status;
        QString texto;
    } casos[] = {
        {401, u"Este modelo exige login e aceite de licença no site do Hugging Face. Escolha outro."_s},
        {403, u"Este modelo exige login e aceite de licença no site do Hugging Face. Escolha outro."_s},
        {404, u"O arquivo não existe mais no Hugging Face."_s},
        {500, u"O Hugging Face respondeu com erro 500. Tente de novo em alguns minutos."_s},
        {416, u"O Hugging Face respondeu com erro 416. Tente de novo em alguns minutos."_s},
    };
    // The handler below captures this variable by reference, so it is installed once and each case
    // only changes the number. Status 416 is an error here because no partial file exists; with a
    // complete part on disk the same status ends well, as the resume test shows.
    int status = 0;
    // Returning true tells the simulated host that the request has been answered; returning false
    // lets it go on to serve from hf.arquivos. The request is recorded in hf.pedidos in both
    // cases.
    hf.antes = [&status](const servidor_http::PedidoAoServidorHttp&,
                         servidor_http::RespostaDoServidorHttp* r) {
        r->responder(status, "nada");
        return true;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.status);
        status = c.status;
        // A separate id and repository for each status, such as m401 in o/m401, keep the cases
        // from sharing a download or a folder.
        const QString id = u"m"_s + QString::number(c.status);
        const DownloadPtr d =
            baixarEEsperar(baixador, modeloDe(id, u"o/"_s + id, {{u"f.gguf"_s, 10, sha("x")}}));
        EXPECT_EQ(d->estado, EstadoDoDownload::erro);
        EXPECT_EQ(d->erro, c.texto);
    }
}

TEST_F(Baixar, RedirecionamentosSoPorHttpsEAteOitoPedidos) {
    const QByteArray b = bytesDeTeste(1500);
    hf.arquivos.insert(u"/final/f.gguf"_s, b);
    // "/o/r<n>/resolve/main/f.gguf" sends through n hops before the file.
    hf.antes = [](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
        static const QRegularExpression salto(u"^/salto/(\\d+)$"_s);
        static const QRegularExpression inicio(u"^/o/r(\\d+)/resolve/main/f.gguf$"_s);
        // Counts the hops left, with -1 for a path that is not part of the chain. For r7 the
        // requests are the first address, /salto/6 down to /salto/1, and the file: 1 + 6 + 1 = 8.
        // For r8 the chain has one hop more and the file would be the ninth request.
        int resta = -1;
        if (const auto m = inicio.match(p.caminho); m.hasMatch()) resta = m.captured(1).toInt();
        if (const auto m = salto.match(p.caminho); m.hasMatch()) resta = m.captured(1).toInt();
        // The final file takes this way out and is served from hf.arquivos.
        if (resta < 0) return false;
        r->definirCabecalho("location", resta <= 1 ? QByteArray("/final/f.gguf")
                                                   : QByteArray("/salto/") + QByteArray::number(resta - 1));
        r->responder(302, "");
        return true;
    };
    const DownloadPtr sete =
        baixarEEsperar(baixador, modeloDe(u"r7"_s, u"o/r7"_s, {{u"f.gguf"_s, b.size(), sha(b)}}));
    EXPECT_EQ(sete->estado, EstadoDoDownload::concluido) << sete->erro.toStdString();
    // Eight requests are still allowed, the last of them bringing the file.
    EXPECT_EQ(hf.pedidos.size(), 8);
    hf.pedidos.clear();
    const DownloadPtr oito =
        baixarEEsperar(baixador, modeloDe(u"r8"_s, u"o/r8"_s, {{u"f.gguf"_s, b.size(), sha(b)}}));
    EXPECT_EQ(oito->estado, EstadoDoDownload::erro);
    EXPECT_EQ(oito->erro, u"O servidor do modelo não respondeu direito."_s);
    // The count stops at eight here too: the limit is enforced before the ninth request goes out,
    // so the file is never asked for.
    EXPECT_EQ(hf.pedidos.size(), 8);

    // A hop to clear http is never taken.
    hf.pedidos.clear();
    hf.antes = [](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
        if (p.caminho == u"/o/claro/resolve/main/f.gguf"_s) {
            r->definirCabecalho("location", "http://imagens.lumora.teste/final/f.gguf");
        } else {
            return false;
        }
        r->responder(301, "");
        return true;
    };
    const DownloadPtr claro =
        baixarEEsperar(baixador, modeloDe(u"claro"_s, u"o/claro"_s, {{u"f.gguf"_s, b.size(), sha(b)}}));
    EXPECT_EQ(claro->erro, u"O servidor do modelo não respondeu direito."_s);
    // Only the first request was made; the redirect was refused before anything went to its
    // target.
    EXPECT_EQ(hf.pedidos.size(), 1);
    for (const auto& p : hf.pedidos)
        EXPECT_NE(p.caminho, u"/final/f.gguf"_s);
}

TEST_F(Baixar, EspacoEmDiscoPedeOQueFaltaMaisUmGiB) {
    hf.arquivos.insert(u"/o/r/resolve/main/f.gguf"_s, bytesDeTeste(100));
    const ModeloParaBaixar m = modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, 5 * GiB, sha("x")}});
    // The file needs 5 GiB and the downloader wants 1 GiB to remain beyond it, 6 GiB in all. With
    // 5.5 GiB free the missing part is 0.5, and that is the figure in the message, not the size of
    // the whole model.
    livre = 5 * GiB + GiB / 2;
    const DownloadPtr d = baixarEEsperar(baixador, m);
    EXPECT_EQ(d->erro, u"Falta espaço no disco: o modelo precisa de mais 0.5 GB livres nesta pasta."_s);
    EXPECT_TRUE(hf.pedidos.isEmpty());
    // With 6 GiB it goes on to the request (whose short body then fails the size check).
    livre = 6 * GiB;
    // Exactly 6 GiB is the boundary and must be enough. The figure is asked for again on a resume,
    // so space freed in the meantime counts.
    baixador.retomar(u"r"_s);
    apoio::aguardar(baixador.ocioso());
    EXPECT_EQ(hf.pedidos.size(), 1);
    EXPECT_EQ(d->erro, u"O arquivo chegou incompleto. Toque em \"Continuar\" para completar."_s);
}

TEST_F(Baixar, EnderecoCodificaCadaSegmento) {
    // The separators between segments stay as they are, while special characters inside a segment
    // are escaped. Left bare, '?' would start a query and '#' a fragment, and the host would be
    // asked for a shorter path.
    EXPECT_EQ(Baixador::enderecoNoHuggingFace(u"org/m?x=1#y"_s, u"sub pasta/a#b.gguf"_s),
              CatalogoIaLocal::hostDoHuggingFace() +
                  u"/org/m%3Fx%3D1%23y/resolve/main/sub%20pasta/a%23b.gguf"_s);
    // The folder of a repository never climbs out of the base.
    EXPECT_EQ(Baixador::pastaPara(u"/base"_s, u"../../etc"_s), u"/base/etc"_s);
    // The empty segment, ".", the one with a colon and the one with a backslash are all dropped,
    // not replaced, which leaves only a and b.
    EXPECT_EQ(Baixador::pastaPara(u"/base"_s, u"a//b/./c:d/e\\f"_s), u"/base/a/b"_s);
}

TEST_F(Baixar, PausaDuranteATransferenciaERetomadaContinua) {
    const QByteArray b = bytesDeTeste(300'000, 'p');
    hf.arquivos.insert(u"/o/r/resolve/main/f.gguf"_s, b);
    // The body comes in slow pieces, so the pause lands mid-transfer.
    hf.antes = [&b](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
        // Only the first request is served slowly. The resume carries a range and goes to the
        // normal handler, so the test can see it finish from the partial file.
        if (!p.cabecalho("range").isEmpty()) return false;
        r->iniciarCorpo(200, b.size());
        // The timer is a child of the response, so it ends with it if the pause closes the
        // connection early. The counter is shared because the callbacks run after this handler has
        // returned. Thirty pieces of 10,000 bytes at 20 ms make the transfer last about 600 ms.
        auto* t = new QTimer(r);
        auto enviado = std::make_shared<qint64>(0);
        QObject::connect(t, &QTimer::timeout, r, [r, t, enviado, &b] {
            r->escrever(b.mid(*enviado, 10'000));
            *enviado += 10'000;
            if (*enviado >= b.size()) {
                t->stop();
                r->terminar();
            }
        });
        t->start(20);
        return true;
    };
    const ModeloParaBaixar m = modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, b.size(), sha(b)}});
    const DownloadPtr d = baixador.baixar(m, base());
    // Waits until some bytes have surely arrived, and gives up on an error so that a failed
    // transfer doesn't leave the loop running for ever.
    while (d->baixados < 30'000 && d->estado != EstadoDoDownload::erro)
        apoio::aguardar(QCoro::sleepFor(10ms));
    baixador.pausar(u"r"_s);
    apoio::aguardar(baixador.ocioso());
    EXPECT_EQ(d->estado, EstadoDoDownload::pausado);
    // Read only after the downloader is idle, when the part no longer grows. It must be larger
    // than zero and smaller than the file, or the pause didn't land in the middle and the range
    // check below would prove nothing.
    const qint64 parte = QFileInfo(caminho(u"o/r/f.gguf.part"_s)).size();
    EXPECT_GT(parte, 0);
    EXPECT_LT(parte, b.size());
    hf.pedidos.clear();
    baixador.retomar(u"r"_s);
    apoio::aguardar(baixador.ocioso());
    EXPECT_EQ(d->estado, EstadoDoDownload::concluido) << d->erro.toStdString();
    ASSERT_EQ(hf.pedidos.size(), 1);
    EXPECT_EQ(hf.pedidos[0].cabecalho("range"), "bytes=" + QByteArray::number(parte) + "-");
    EXPECT_EQ(ler(u"o/r/f.gguf"_s), b);
}

TEST_F(Baixar, PausaNoRecalculoParaNoProximoPedacoEPausarERetomarVoltaAFila) {
    // A partial file large enough to be re-hashed in many chunks.
    QByteArray grande(48 << 20, 'r');
    // The part is written before the last three bytes are added, so it is a true prefix of the
    // file: after the 48 MiB are hashed again, only "fim" is missing.
    gravar(u"o/r/f.gguf.part"_s, grande);
    grande += "fim";
    hf.arquivos.insert(u"/o/r/resolve/main/f.gguf"_s, grande);
    const ModeloParaBaixar m = modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, grande.size(), sha(grande)}});
    const DownloadPtr d = baixador.baixar(m, base());
    // Polls every millisecond to catch the hashing while it runs. The check on processando() ends
    // the loop if the download is over before that state was seen, and the ASSERT then reports it.
    while (d->estado != EstadoDoDownload::conferindo && baixador.processando())
        apoio::aguardar(QCoro::sleepFor(1ms));
    ASSERT_EQ(d->estado, EstadoDoDownload::conferindo);
    baixador.pausar(u"r"_s);
    apoio::aguardar(baixador.ocioso());
    EXPECT_EQ(d->estado, EstadoDoDownload::pausado);
    // The pause came before the hashing was done, so the host must not have been contacted, and
    // the part keeps its full length.
    EXPECT_TRUE(hf.pedidos.isEmpty());
    EXPECT_EQ(QFileInfo(caminho(u"o/r/f.gguf.part"_s)).size(), 48 << 20);

    // Paused and at once resumed while it runs: it stays queued and the queue picks it up again.
    baixador.retomar(u"r"_s);
    while (d->estado != EstadoDoDownload::conferindo && baixador.processando())
        apoio::aguardar(QCoro::sleepFor(1ms));
    // No event loop runs between these two calls, so the work in progress can't react to the pause
    // before the resume arrives. The state must read as queued at once, and the download must
    // neither stay paused nor run twice.
    baixador.pausar(u"r"_s);
    baixador.retomar(u"r"_s);
    EXPECT_EQ(d->estado, EstadoDoDownload::naFila);
    apoio::aguardar(baixador.ocioso());
    EXPECT_EQ(d->estado, EstadoDoDownload::concluido) << d->erro.toStdString();
    // hf.pedidos is not cleared in this test, so one request covers all the attempts, both
    // interrupted ones included. Its range starts at 48 << 20 = 50,331,648.
    ASSERT_EQ(hf.pedidos.size(), 1);
    EXPECT_EQ(hf.pedidos[0].cabecalho("range"), "bytes=" + QByteArray::number(48 << 20) + "-");
}

// A notice's moment is stamped here inside its signal, a little after the downloader read its
// own clock to let it out: two stamps can come closer than the downloader's two moments by
// the difference of those delays (microseconds; 250 ms less 2 µs was seen on a busy machine).
constexpr auto kFolgaDoCarimbo = 1ms;

TEST_F(Baixar, AvisosDuranteATransferenciaNoMaximoACada250ms) {
    const QByteArray b = bytesDeTeste(400'000, 'q');
    hf.antes = [&b](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
        // A hundred pieces of 4,000 bytes at 10 ms keep the transfer going for about a second,
        // long enough for several notices 250 ms apart.
        r->iniciarCorpo(200, b.size());
        auto* t = new QTimer(r);
        auto enviado = std::make_shared<qint64>(0);
        QObject::connect(t, &QTimer::timeout, r, [r, t, enviado, &b] {
            r->escrever(b.mid(*enviado, 4'000));
            *enviado += 4'000;
            if (*enviado >= b.size()) {
                t->stop();
                r->terminar();
            }
        });
        t->start(10);
        return true;
    };
    // Declared before the connections because signals can arrive while baixar() is still running
    // and d is empty; the handlers check for that.
    DownloadPtr d;
    QList<std::chrono::steady_clock::time_point> meio;
    // The figures of a transfer come as `progresso` alone, naming the download: `mudou` is kept
    // for changes of its state.
    QStringList progressoDe;
    int mudouNoMeio = 0;
    QObject::connect(&baixador, &Baixador::progresso, [&](const QString& id) {
        progressoDe << id;
        // Keeps only moments strictly inside the transfer. The notices at its start and end follow
        // changes of state and are not part of what is measured here.
        if (d && d->estado == EstadoDoDownload::baixando && d->baixados > 0 && d->baixados < b.size())
            meio << std::chrono::steady_clock::now();
    });
    QObject::connect(&baixador, &Baixador::mudou, [&] {
        if (d && d->estado == EstadoDoDownload::baixando && d->baixados > 0 && d->baixados < b.size())
            ++mudouNoMeio;
    });
    d = baixador.baixar(modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, b.size(), sha(b)}}), base());
    apoio::aguardar(baixador.ocioso());
    EXPECT_EQ(d->estado, EstadoDoDownload::concluido) << d->erro.toStdString();
    ASSERT_GE(meio.size(), 2);
    for (int i = 1; i < meio.size(); ++i)
        EXPECT_GE(meio[i] - meio[i - 1], 250ms - kFolgaDoCarimbo);
    // Compares with a list of the same length filled with "r", so each notice must name this
    // download.
    EXPECT_EQ(progressoDe, QStringList(progressoDe.size(), u"r"_s));
    EXPECT_EQ(mudouNoMeio, 0) << "a transfer's figures never come as a change of state";
}

// A host that sends more than the file announced: the partial file never grows past the
// announced size; what came first is judged by the digest.
TEST_F(Baixar, NadaAlemDoTamanhoAnunciadoChegaAoDisco) {
    const QByteArray b = bytesDeTeste(300'000, 'm');
    struct Caso {
        const char* nome;
        QByteArray presente; // already in the partial file
        QByteArray enviado;  // what the host streams (chunked, no length) after the head
        int status;
        EstadoDoDownload estado;
    } casos[] = {
        {"the file and junk after it", {}, b + QByteArray(2'000'000, 'J'), 200, EstadoDoDownload::concluido},
        {"a resume and junk after it", b.left(1000), b.mid(1000) + QByteArray(2'000'000, 'J'), 206,
         EstadoDoDownload::concluido},
        {"junk from the start", {}, QByteArray(3'000'000, 'J'), 200, EstadoDoDownload::erro},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QDir(base()).removeRecursively();
        // Only the resume case has a part on disk. The host then streams from byte 1000 with
        // status 206, followed by two million bytes too many.
        if (!c.presente.isEmpty()) gravar(u"o/r/f.gguf.part"_s, c.presente);
        qint64 maior = 0;
        // Installed again for each case, since it captures that case and its maior by reference.
        hf.antes = [&](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
            // Starts a body with no declared length, so the downloader can't tell from the headers
            // that too much is coming and has to count by itself.
            r->iniciarFluxo(c.status);
            auto enviado = std::make_shared<qint64>(0);
            auto* t = new QTimer(r);
            QObject::connect(t, &QTimer::timeout, r, [&, r, t, enviado] {
                // Measures the part before each piece of 64 KiB is sent, which samples its size
                // all through the transfer. A look at the end alone would miss a file that grew
                // too large and was cut back or renamed.
                maior = std::max(maior, QFileInfo(caminho(u"o/r/f.gguf.part"_s)).size());
                r->escrever(c.enviado.mid(*enviado, 64 * 1024));
                *enviado += 64 * 1024;
                if (*enviado >= c.enviado.size()) {
                    t->stop();
                    r->terminar();
                }
            });
            t->start(1);
            return true;
        };
        Baixador bx{[](const QString&) { return std::nullopt; }};
        const DownloadPtr d =
            baixarEEsperar(bx, modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, b.size(), sha(b)}}));
        EXPECT_EQ(d->estado, c.estado) << d->erro.toStdString();
        // The limit holds for the case made only of junk as well: it may keep up to 300,000 bytes,
        // and the digest then rejects them.
        EXPECT_LE(maior, b.size());
        if (c.estado == EstadoDoDownload::concluido) {
            EXPECT_EQ(ler(u"o/r/f.gguf"_s), b);
        } else {
            EXPECT_EQ(
                d->erro,
                u"O arquivo chegou diferente do original (SHA-256 não confere) e foi apagado. Baixe de novo."_s);
            EXPECT_FALSE(QFile::exists(caminho(u"o/r/f.gguf.part"_s)));
        }
        EXPECT_LE(d->baixados, b.size());
    }
}

// A host that gives no answer at all is named, and is not taken for a dropped transfer.
TEST_F(Baixar, UmHostQueNaoRespondeEDitoComoTal) {
    hf.antes = [](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
        r->fecharSemResposta();
        return true;
    };
    const QByteArray b = bytesDeTeste(1000);
    const DownloadPtr d =
        baixarEEsperar(baixador, modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, b.size(), sha(b)}}));
    EXPECT_EQ(d->estado, EstadoDoDownload::erro);
    // The host name is taken from the catalogue's address and not written out, so the expected
    // message follows whatever host the downloader was given.
    EXPECT_EQ(d->erro, u"Não consegui falar com "_s + QUrl(CatalogoIaLocal::hostDoHuggingFace()).host() +
                           u". Confira a conexão com a internet e toque em \"Continuar\"."_s);
}

// The finished file is forced to the disk on a worker before it takes its final name, and its
// folder after: a power cut right after leaves the whole file or the partial one.
TEST_F(Baixar, OArquivoProntoVaiAoDiscoAntesDoNomeFinalForaDaInterface) {
    const QByteArray b = bytesDeTeste(50'000);
    hf.arquivos.insert(u"/o/r/resolve/main/sub/f.gguf"_s, b);
    // One call to the sync hook: the path behind the descriptor, whether it ran outside the test's
    // thread, and whether the final name existed at that moment.
    struct Forcado {
        QString caminho;
        bool foraDaInterface = false;
        bool finalJaExistia = false;
    };
    // The hook runs on a worker thread, so the list needs a lock while it is being filled. It is
    // read without one only after the downloader is idle.
    QMutex trava;
    QList<Forcado> forcados;
    QThread* interface = QThread::currentThread();
    const QString final = caminho(u"o/r/sub/f.gguf"_s);
    baixador.sincronizarNoDisco = [&](int fd) {
        // The hook receives just a descriptor. On Linux its entry under /proc/self/fd links to the
        // path the open file has now, which tells the partial file from the folder.
        const QString alvo = QFile::symLinkTarget(u"/proc/self/fd/"_s + QString::number(fd));
        QMutexLocker l(&trava);
        forcados << Forcado{alvo, QThread::currentThread() != interface, QFile::exists(final)};
        // Passes on the result of the real sync. Zero means success and an errno value means
        // failure, as the EIO case further down relies on.
        return Baixador::sincronizarDeVerdade(fd);
    };
    const DownloadPtr d =
        baixarEEsperar(baixador, modeloDe(u"r"_s, u"o/r"_s, {{u"sub/f.gguf"_s, b.size(), sha(b)}}));
    ASSERT_EQ(d->estado, EstadoDoDownload::concluido) << d->erro.toStdString();
    // The order is what counts: first the data under its .part name while the final name doesn't
    // exist, then the folder once the rename is done. Renaming first could leave the final name on
    // incomplete data after a power cut.
    ASSERT_EQ(forcados.size(), 2);
    EXPECT_EQ(forcados[0].caminho, final + u".part"_s);
    EXPECT_FALSE(forcados[0].finalJaExistia);
    EXPECT_EQ(forcados[1].caminho, QFileInfo(final).path());
    EXPECT_TRUE(forcados[1].finalJaExistia);
    for (const Forcado& f : forcados)
        EXPECT_TRUE(f.foraDaInterface) << f.caminho.toStdString();
    // A disk that refuses to keep the bytes fails the download and leaves the partial file.
    hf.arquivos.insert(u"/o/s/resolve/main/f.gguf"_s, b);
    baixador.sincronizarNoDisco = [](int) { return EIO; };
    const DownloadPtr e =
        baixarEEsperar(baixador, modeloDe(u"s"_s, u"o/s"_s, {{u"f.gguf"_s, b.size(), sha(b)}}));
    EXPECT_EQ(e->estado, EstadoDoDownload::erro);
    EXPECT_TRUE(e->erro.startsWith(u"Não consegui gravar o modelo no disco ("_s)) << e->erro.toStdString();
    EXPECT_FALSE(QFile::exists(caminho(u"o/s/f.gguf"_s)));
    // All the bytes had arrived, so the part is whole, but the file must not get its final name
    // when the sync fails.
    EXPECT_EQ(ler(u"o/s/f.gguf.part"_s), b);
}

// A disk that fills up during the transfer is said to be full (not a dropped connection), the
// partial file stays, and once there is room "Continuar" completes it.
TEST_F(Baixar, DiscoCheioEDitoComoTalEContinuarCompletaDepois) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    QTemporaryDir montagem;
    const QByteArray ponto = QFile::encodeName(montagem.path());
    ASSERT_EQ(::mount("tmpfs", ponto.constData(), "tmpfs", 0, "size=256k"), 0) << std::strerror(errno);
    // Declared after montagem, so it unmounts before the temporary folder is removed, also when an
    // ASSERT leaves the test early. MNT_DETACH lets the unmount go ahead even if a file there is
    // still open.
    struct Desmontar {
        QByteArray ponto;
        ~Desmontar() { ::umount2(ponto.constData(), MNT_DETACH); }
    } desmontar{ponto};
    // Nearly four times the 256 KiB mounted (262,144 bytes). livre is left empty, so no free-space
    // figure stops the download beforehand and the disk really fills up during the transfer.
    const QByteArray b = bytesDeTeste(1'000'000, 'd');
    hf.arquivos.insert(u"/o/r/resolve/main/f.gguf"_s, b);
    const DownloadPtr d =
        baixador.baixar(modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, b.size(), sha(b)}}), montagem.path());
    apoio::aguardar(baixador.ocioso());
    EXPECT_EQ(d->estado, EstadoDoDownload::erro);
    EXPECT_EQ(d->erro,
              u"O disco ficou cheio enquanto o modelo baixava. Libere espaço e toque em \"Continuar\"."_s);
    const QString parte = montagem.path() + u"/o/r/f.gguf.part"_s;
    ASSERT_TRUE(QFile::exists(parte));
    // Taken before the remount. Remounting with a larger size keeps what the file system holds, so
    // the resume must begin at exactly this offset.
    const qint64 guardado = QFileInfo(parte).size();
    EXPECT_GT(guardado, 0);
    // Room again.
    ASSERT_EQ(::mount("tmpfs", ponto.constData(), "tmpfs", MS_REMOUNT, "size=4m"), 0) << std::strerror(errno);
    hf.pedidos.clear();
    baixador.retomar(u"r"_s);
    apoio::aguardar(baixador.ocioso());
    EXPECT_EQ(d->estado, EstadoDoDownload::concluido) << d->erro.toStdString();
    ASSERT_EQ(hf.pedidos.size(), 1);
    EXPECT_EQ(hf.pedidos[0].cabecalho("range"), "bytes=" + QByteArray::number(guardado) + "-");
    QFile f(montagem.path() + u"/o/r/f.gguf"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), b);
}

// Every notice of a transfer, a change of state as much as a figure, counts for its rhythm:
// while the file streams, no two come closer than 250 ms (at most four a second).
TEST_F(Baixar, NenhumAvisoDaTransferenciaVemAMenosDe250msDoAnterior) {
    const QByteArray b = bytesDeTeste(300'000, 'w');
    hf.antes = [&b](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
        // A hundred pieces of 3,000 bytes at 10 ms last about a second, which leaves room for at
        // least three notices.
        r->iniciarCorpo(200, b.size());
        auto* t = new QTimer(r);
        auto enviado = std::make_shared<qint64>(0);
        QObject::connect(t, &QTimer::timeout, r, [r, t, enviado, &b] {
            r->escrever(b.mid(*enviado, 3'000));
            *enviado += 3'000;
            if (*enviado >= b.size()) {
                t->stop();
                r->terminar();
            }
        });
        t->start(10);
        return true;
    };
    // Both signals write to this one list, so a change of state that follows a figure too closely
    // is caught. The previous rhythm test measures the figures alone.
    QList<std::chrono::steady_clock::time_point> avisos;
    // The transfer starts inside baixar(): the download is read where the downloader keeps it.
    const auto anotar = [&] {
        if (baixador.atual && baixador.atual->estado == EstadoDoDownload::baixando)
            avisos << std::chrono::steady_clock::now();
    };
    QObject::connect(&baixador, &Baixador::progresso, anotar);
    QObject::connect(&baixador, &Baixador::mudou, anotar);
    const DownloadPtr d =
        baixador.baixar(modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, b.size(), sha(b)}}), base());
    apoio::aguardar(baixador.ocioso());
    EXPECT_EQ(d->estado, EstadoDoDownload::concluido) << d->erro.toStdString();
    ASSERT_GE(avisos.size(), 3);
    for (int i = 1; i < avisos.size(); ++i)
        EXPECT_GE(avisos[i] - avisos[i - 1], 250ms - kFolgaDoCarimbo) << i;
}

TEST_F(Baixar, CancelarApagaSoAsPartes) {
    // The first file is complete under its final name, and the second has 300 of its 900 bytes in
    // a .part file.
    const QByteArray a = bytesDeTeste(800), c = bytesDeTeste(900, 'z');
    const ModeloParaBaixar m = modeloDe(
        u"r"_s, u"o/r"_s,
        {{u"r-00001-of-00002.gguf"_s, a.size(), sha(a)}, {u"r-00002-of-00002.gguf"_s, c.size(), sha(c)}});
    gravar(u"o/r/r-00001-of-00002.gguf"_s, a);
    gravar(u"o/r/r-00002-of-00002.gguf.part"_s, c.left(300));
    // The error ends the download with the part still on disk, so there is something to cancel.
    // The finished first file already has its exact size.
    hf.antes = [](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
        r->responder(500, "");
        return true;
    };
    baixarEEsperar(baixador, m);
    ASSERT_TRUE(baixador.porId(u"r"_s));
    // Cancelling is a task that has to be awaited: the files and the list are checked as soon as
    // it ends.
    apoio::aguardar(baixador.cancelar(u"r"_s));
    EXPECT_FALSE(baixador.porId(u"r"_s));
    EXPECT_EQ(ler(u"o/r/r-00001-of-00002.gguf"_s), a);
    EXPECT_FALSE(QFile::exists(caminho(u"o/r/r-00002-of-00002.gguf.part"_s)));
}

// A link planted in the model's folder never makes a partial file land outside it.
TEST_F(Baixar, ParteQueELinkParaForaERecusada) {
    const QByteArray b = bytesDeTeste(600);
    hf.arquivos.insert(u"/o/r/resolve/main/f.gguf"_s, b);
    QDir().mkpath(caminho(u"o/r"_s));
    const QString fora = pasta.filePath(u"fora.txt"_s);
    {
        // The inner scope closes the file, so its content is on disk before the link to it is
        // made.
        QFile f(fora);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intocado");
    }
    // The link leads to 8 bytes, less than the 600 announced, so by size alone it would look like
    // a part that can be resumed. Following it would write the model's bytes into the other file.
    ASSERT_TRUE(QFile::link(fora, caminho(u"o/r/f.gguf.part"_s)));
    const DownloadPtr d =
        baixarEEsperar(baixador, modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, b.size(), sha(b)}}));
    EXPECT_EQ(d->estado, EstadoDoDownload::erro);
    QFile f(fora);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "intocado");
}

// Uses the same fixture under its own suite name, so the registry tests can be selected on their
// own.
class RegistroDeDownloads : public Baixar {};

TEST_F(RegistroDeDownloads, VoltaDepoisDeReiniciarComOsEstadosCertos) {
    const QString registro = pasta.filePath(u"ia_local/downloads.json"_s);
    const QByteArray b = bytesDeTeste(100);
    {
        // The scope ends this downloader before the registry is read, as a program that stops
        // would.
        Baixador antes{[](const QString&) { return std::nullopt; }};
        antes.arquivoDoRegistro = registro;
        hf.antes = [](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
            r->responder(404, "");
            return true;
        };
        const DownloadPtr falhou =
            baixarEEsperar(antes, modeloDe(u"falhou"_s, u"o/falhou"_s, {{u"f.gguf"_s, 10, sha("x")}}));
        ASSERT_EQ(falhou->estado, EstadoDoDownload::erro);
        // One still transferring when the program stopped.
        const DownloadPtr vivo =
            baixarEEsperar(antes, modeloDe(u"vivo"_s, u"o/vivo"_s, {{u"f.gguf"_s, 10, sha("x")}}));
        // Set by hand, since a download can't be left in the middle of a transfer while the test
        // waits for idleness. The next save has to write it in a form that doesn't come back as
        // running.
        vivo->estado = EstadoDoDownload::baixando;
        // Cancelling another one awaits a save of the whole list.
        baixarEEsperar(antes, modeloDe(u"outro"_s, u"o/outro"_s, {{u"f.gguf"_s, 10, sha("x")}}));
        // Waiting for the cancel ensures the file is written before it is opened below. It also
        // removes "outro", so the saved list holds "falhou" and then "vivo".
        apoio::aguardar(antes.cancelar(u"outro"_s));
    }
    QFile f(registro);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Json lista = json::ler(f.readAll());
    f.close();
    ASSERT_TRUE(lista.is_array());
    // Entries that the reader must refuse or mend, put in by hand.
    Json estranho = lista[0];
    // The added entries are copies of "falhou" with one thing changed, so the reader's decision
    // can only depend on that change. This one has a state that doesn't exist and must come back
    // as paused.
    estranho["modelo"]["id"] = "estranho";
    estranho["estado"] = "voando";
    lista.push_back(estranho);
    // An entry with no model has nothing to download and must be dropped.
    lista.push_back(Json{{"pasta", "/tmp"}, {"estado", "pausado"}});
    // Repeats the id "falhou" with another message. The first entry wins, so the message checked
    // below must still be the one about the missing file.
    Json repetido = lista[0];
    repetido["erro"] = "segundo";
    lista.push_back(repetido);
    // Its folder lies outside the base. The download is kept, but its folder is worked out again
    // from the repository, which the copy shares with "falhou"; hence the o/falhou expected at the
    // end.
    Json fugido = lista[0];
    fugido["modelo"]["id"] = "fugido";
    fugido["pasta"] = json::js(pasta.filePath(u"fora/da/pasta"_s));
    lista.push_back(fugido);
    // A file name that climbs out of its folder makes the whole entry be refused, unlike the wrong
    // folder above, which can be rebuilt.
    Json escalada = lista[0];
    escalada["modelo"]["id"] = "escalada";
    escalada["modelo"]["arquivos"][0]["nome"] = "../../fora.gguf";
    lista.push_back(escalada);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(json::bytes(lista));
    f.close();

    Baixador depois{[](const QString&) { return std::nullopt; }};
    depois.arquivoDoRegistro = registro;
    apoio::aguardar(depois.carregarRegistro(base()));
    QStringList ids;
    for (const DownloadPtr& d : depois.downloads)
        ids << d->modelo.id;
    // Of the six entries after "falhou" and "vivo" were saved and four or more changes were added,
    // order matters as well as presence: those kept stay in the order of the file.
    EXPECT_EQ(ids, (QStringList{u"falhou"_s, u"vivo"_s, u"estranho"_s, u"fugido"_s}));
    ASSERT_EQ(depois.downloads.size(), 4);
    EXPECT_EQ(depois.downloads[0]->estado, EstadoDoDownload::erro);
    EXPECT_EQ(depois.downloads[0]->erro, u"O arquivo não existe mais no Hugging Face."_s);
    EXPECT_EQ(depois.downloads[1]->estado, EstadoDoDownload::pausado);
    EXPECT_EQ(depois.downloads[2]->estado, EstadoDoDownload::pausado);
    EXPECT_EQ(depois.downloads[3]->pasta, QDir::cleanPath(caminho(u"o/falhou"_s)));
    // Nothing starts by itself after a restart.
    EXPECT_FALSE(depois.processando());
}

// The program stops with a file half-transferred; the next run loads the registry and
// "Continuar" completes the partial file with a range request, checked by its digest.
TEST_F(RegistroDeDownloads, DepoisDeReiniciarContinuarCompletaAParte) {
    const QString registro = pasta.filePath(u"ia_local/downloads.json"_s);
    const QByteArray b = bytesDeTeste(150'000, 'm');
    hf.arquivos.insert(u"/o/r/resolve/main/f.gguf"_s, b);
    hf.cortarEm = 60'000;
    const ModeloParaBaixar m = modeloDe(u"r"_s, u"o/r"_s, {{u"f.gguf"_s, b.size(), sha(b)}});
    {
        // This downloader is gone before the second one loads the registry, so the model, its
        // digest and its state can only come from the file on disk.
        Baixador antes{[](const QString&) { return std::nullopt; }};
        antes.arquivoDoRegistro = registro;
        baixarEEsperar(antes, m);
    }
    const qint64 parte = QFileInfo(caminho(u"o/r/f.gguf.part"_s)).size();
    ASSERT_GT(parte, 0);
    hf.cortarEm.reset();
    hf.pedidos.clear();
    Baixador depois{[](const QString&) { return std::nullopt; }};
    depois.arquivoDoRegistro = registro;
    apoio::aguardar(depois.carregarRegistro(base()));
    ASSERT_TRUE(depois.porId(u"r"_s));
    // The state saved is the error from the cut connection. Loading keeps it, and nothing runs
    // until retomar is called.
    EXPECT_EQ(depois.porId(u"r"_s)->estado, EstadoDoDownload::erro);
    depois.retomar(u"r"_s);
    apoio::aguardar(depois.ocioso());
    const DownloadPtr d = depois.porId(u"r"_s);
    EXPECT_EQ(d->estado, EstadoDoDownload::concluido) << d->erro.toStdString();
    ASSERT_EQ(hf.pedidos.size(), 1);
    EXPECT_EQ(hf.pedidos[0].cabecalho("range"), "bytes=" + QByteArray::number(parte) + "-");
    EXPECT_EQ(ler(u"o/r/f.gguf"_s), b);
    // A finished download is no longer in the registry.
    QFile f(registro);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The finished download can still be found in memory through porId, as the checks above do,
    // but the saved list must be empty so that a restart doesn't bring it back.
    EXPECT_EQ(f.readAll(), "[]");
}

TEST(DownloadJson, IdaEVoltaEProgresso) {
    Download d;
    // A size of 0 stands for a total that isn't known. Progress must then be 0.0 even with 77
    // bytes received, instead of a division by zero.
    d.modelo = modeloDe(u"m"_s, u"o/m"_s, {{u"a.gguf"_s, 0, QString()}});
    d.pasta = u"/x/o/m"_s;
    d.estado = EstadoDoDownload::conferindo;
    d.baixados = 77;
    EXPECT_EQ(d.progresso(), 0.0);
    const Json j = d.toJson();
    // A state that belongs to running work is written as paused, because after a restart no work
    // is behind it. The byte count is kept as it was.
    EXPECT_EQ(j["estado"], "pausado");
    const std::optional<Download> lido = Download::fromJson(j);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->modelo, d.modelo);
    EXPECT_EQ(lido->baixados, 77);
    d.modelo.arquivos[0].tamanho = 50;
    d.baixados = 80;
    // 80 of 50 bytes would give 1.6, so the result is capped at 1.0.
    EXPECT_EQ(d.progresso(), 1.0);
    // A model that is text and not an object gives an empty result instead of an exception, so one
    // bad entry need not spoil the reading of the others.
    EXPECT_FALSE(Download::fromJson(Json{{"modelo", "texto"}}));
}

} // namespace
