// What an answer's media become in a shared room: the cleaning that keeps only safe web
// addresses and attachments of the same room, and the publisher that uploads the raster images
// of the app's own media folder to the account server's stand-in once per content, within the
// answer's limits, while nothing else on the disk ever leaves.

#include "equipe/miniaturas_compartilhadas.h"

#include "core/base/cifra.h"
#include "core/projetos/casa_lumora.h"
#include "core/registros/models_partes.h"
#include "equipe/chat_compartilhado_midia.h"
#include "equipe/equipe_apoio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace equipe_teste;
using namespace estado_teste;
using namespace Qt::StringLiterals;
namespace mc = miniaturas_compartilhadas;

namespace {

const QString kSalaX = u"0123456789abcdef0123456789abcdef"_s;
const QString kOutraSala = u"fedcba9876543210fedcba9876543210"_s;

QString referenciaDe(const QString& sala, const QByteArray& bytes) {
    return u"/zu/equipe/sala/"_s + sala + u"/anexo?id="_s + cifra::sha256Hex(bytes);
}

QByteArray png(qint64 tamanho, char semente) {
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    b += QByteArray(tamanho - b.size(), semente);
    return b;
}

Json midiaJson(const QString& fonte, const QString& miniatura = {}, bool efemera = false,
               bool sensivel = false) {
    Json m = Json::object();
    m["fonte"] = json::js(fonte);
    if (!miniatura.isEmpty()) m["miniatura"] = json::js(miniatura);
    m["mime"] = "image/png";
    m["nome"] = "x.png";
    if (efemera) m["efemera"] = true;
    if (sensivel) m["sensivel"] = true;
    return m;
}

Json acaoJson(Json midias) {
    return Json{
        {"ferramenta", "gerar_imagem"}, {"rotulo", "Imagem"}, {"ok", true}, {"midias", std::move(midias)}};
}

qsizetype midiasEm(const Json& acao) {
    const Json* m = json::campo(acao, "midias");
    return m ? qsizetype(m->size()) : 0;
}

MidiaDaAcao midia(const QString& fonte, const QString& mime = u"image/png"_s,
                  const QString& nome = u"x.png"_s) {
    MidiaDaAcao m;
    m.fonte = fonte;
    m.mime = mime;
    m.nome = nome;
    return m;
}

AcaoDaIa acao(QList<MidiaDaAcao> midias) {
    AcaoDaIa::Campos c;
    c.ferramenta = u"gerar_imagem"_s;
    c.rotulo = u"Imagem"_s;
    c.midias = std::move(midias);
    return AcaoDaIa(c);
}

QCoro::Task<bool> sessaoDoTeste(const bool* valida) {
    co_return *valida;
}

QCoro::Task<std::optional<QByteArray>> capaDoTeste(QByteArray bytes) {
    co_return bytes;
}

} // namespace

TEST(LimpezaParaASala, OnlyOrdinaryPublicHttpsAddressesAreSafe) {
    const std::pair<const char*, bool> casos[] = {
        {"https://imagens.exemplo.com/a/foto.png", true},
        {"https://imagens.exemplo.com:8443/foto.png", true},
        {"https://exemplo.com./foto.png", true},
        {"https://xn--exmplo-bva.com/foto.png", true},
        {"https://imagens.exemplo.com/foto.png?w=1", false},
        {"https://imagens.exemplo.com/foto.png#topo", false},
        {"http://imagens.exemplo.com/foto.png", false},
        {"https://ana@imagens.exemplo.com/foto.png", false},
        {"https://localhost/foto.png", false},
        {"https://foto.localhost/foto.png", false},
        {"https://impressora.local/foto.png", false},
        {"https://nas.lan/foto.png", false},
        {"https://caixa.home.arpa/foto.png", false},
        {"https://servico.internal/foto.png", false},
        {"https://192.168.0.10/foto.png", false},
        {"https://10.0.0.1:443/foto.png", false},
        {"https://[2001:db8::1]/foto.png", false},
        {"https://intranet/foto.png", false},
        {"https://imagens.exemplo.com/a foto.png", false},
        {"https://imagens.exemplo.com/a\\foto.png", false},
        {"https://imagens.exemplo.com/\x7f", false},
        {"/home/ana/foto.png", false},
        {"file:///home/ana/foto.png", false},
        {"", false},
    };
    for (const auto& [texto, segura] : casos)
        EXPECT_EQ(mc::_webSegura(QString::fromUtf8(texto)), segura) << texto;
}

TEST(LimpezaParaASala, RasterTypesAreReadFromTheBytesAndNamedAfterThem) {
    const std::pair<QByteArray, std::optional<QString>> tipos[] = {
        {png(16, 'p'), u"image/png"_s},
        {QByteArray("\xff\xd8\xff\xe0rest", 8), u"image/jpeg"_s},
        {"GIF87a...", u"image/gif"_s},
        {"GIF89a...", u"image/gif"_s},
        {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), u"image/webp"_s},
        {QByteArray("RIFF\0\0\0\0WEBP", 12), u"image/webp"_s},
        {QByteArray("RIFF\0\0\0\0WEB", 11), std::nullopt},
        {QByteArray("RIFF\0\0\0\0WAVEfmt ", 16), std::nullopt},
        {QByteArray("\x89PNG\r\n\x1a", 7), std::nullopt},
        {"-----BEGIN OPENSSH PRIVATE KEY-----", std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [bytes, tipo] : tipos)
        EXPECT_EQ(mc::_mimeDoRaster(bytes), tipo) << bytes.toHex().toStdString();

    struct Nome {
        QString nome, tipo, esperado;
    };
    const Nome nomes[] = {
        {u"foto.jpg"_s, u"image/png"_s, u"foto.png"_s},
        {u"foto.png"_s, u"image/jpeg"_s, u"foto.jpg"_s},
        {u"C:\\fotos\\gato.webp"_s, u"image/gif"_s, u"gato.gif"_s},
        {u"../../etc/capa.tar.gz"_s, u"image/webp"_s, u"capa.tar.webp"_s},
        {u""_s, u"image/jpeg"_s, u"capa.jpg"_s},
        {u"pasta/"_s, u"image/x-coisa"_s, u"capa.png"_s},
    };
    for (const Nome& n : nomes)
        EXPECT_EQ(mc::_nomeDoRaster(n.nome, n.tipo), n.esperado) << n.nome.toStdString();
    EXPECT_EQ(mc::_nomeSeguro(u"a\\b/c\\d.png"_s), u"d.png"_s);
}

TEST(LimpezaParaASala, ARoomKeepsOnlyItsOwnAttachmentsAndSafeAddressesAndNothingTiedToAnEphemeralMedium) {
    const QString daqui = referenciaDe(kSalaX, "um");
    const QString dali = referenciaDe(kOutraSala, "dois");
    const QString miniaturaEfemera = referenciaDe(kSalaX, "miniatura");
    const QString web = u"https://imagens.exemplo.com/sol.png"_s;
    Json comTudo = midiaJson(daqui, web);
    comTudo["nome"] = "C:\\Users\\ana\\sol.png";
    comTudo["origem"] = "https://exemplo.com/pagina";
    comTudo.erase("mime");
    Json origemLocal = midiaJson(web);
    origemLocal["origem"] = "http://192.168.0.1/";
    const QList<Json> acoes = {
        acaoJson(Json::array({comTudo, midiaJson(dali), midiaJson(u"/home/ana/.ssh/id_ed25519"_s),
                              origemLocal, midiaJson(referenciaDe(kSalaX, "tres"), miniaturaEfemera)})),
        // Another action's ephemeral capture shares that thumbnail: neither goes to the room.
        acaoJson(Json::array({midiaJson(referenciaDe(kSalaX, "quatro"), miniaturaEfemera, true),
                              midiaJson(referenciaDe(kSalaX, "cinco"), {}, false, true)})),
        Json{{"ferramenta", "ler"}, {"rotulo", "Ler"}, {"ok", true}, {"midias", "nada"}},
    };
    const QList<Json> limpas = mc::limparAcoesCompartilhadas(acoes, kSalaX);
    ASSERT_EQ(limpas.size(), 3);
    const Json esperadas = Json::array({
        Json{{"fonte", json::js(daqui)},
             {"miniatura", json::js(web)},
             {"mime", "image/jpeg"},
             {"nome", "sol.png"},
             {"origem", "https://exemplo.com/pagina"},
             {"sensivel", false}},
        Json{{"fonte", json::js(web)}, {"mime", "image/png"}, {"nome", "x.png"}, {"sensivel", false}},
    });
    EXPECT_EQ(limpas[0].value("midias", Json()), esperadas) << limpas[0].dump();
    EXPECT_EQ(limpas[0].value("rotulo", Json()), "Imagem");
    EXPECT_FALSE(limpas[1].contains("midias")) << limpas[1].dump();
    EXPECT_FALSE(limpas[2].contains("midias"));
    // Alone, the first action does not know of the ephemeral copy of its thumbnail.
    EXPECT_EQ(midiasEm(mc::limparAcaoCompartilhada(acoes[0], kSalaX)), 3);
    EXPECT_EQ(midiasEm(mc::limparAcaoCompartilhada(acoes[0], kOutraSala)), 2)
        << "the web and the other room's";
}

TEST(LimpezaParaASala, TwentyFourMediaInAllAreKeptInActionOrderAndFortyActions) {
    QList<Json> acoes;
    for (int a = 0; a < 3; ++a) {
        Json midias = Json::array();
        for (int i = 0; i < 10; ++i)
            midias.push_back(midiaJson(u"https://imagens.exemplo.com/%1-%2.png"_s.arg(a).arg(i)));
        acoes << acaoJson(midias);
    }
    QList<Json> limpas = mc::limparAcoesCompartilhadas(acoes, kSalaX);
    ASSERT_EQ(limpas.size(), 3);
    EXPECT_EQ(midiasEm(limpas[0]), 10);
    EXPECT_EQ(midiasEm(limpas[1]), 10);
    EXPECT_EQ(midiasEm(limpas[2]), 4);
    EXPECT_EQ(limpas[2]["midias"][3]["fonte"], "https://imagens.exemplo.com/2-3.png");

    Json trinta = Json::array();
    for (int i = 0; i < 30; ++i)
        trinta.push_back(midiaJson(u"https://imagens.exemplo.com/%1.png"_s.arg(i)));
    EXPECT_EQ(midiasEm(mc::limparAcaoCompartilhada(acaoJson(trinta), kSalaX)), 24);

    const QList<Json> muitas(41, acaoJson(Json::array()));
    EXPECT_EQ(mc::limparAcoesCompartilhadas(muitas, kSalaX).size(), 40);
}

namespace {

class PublicadorDaResposta : public NaContaDaEquipe {
protected:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        const QString equipe = equipeDaAnaEDoBruno(u"Loja"_s);
        sala = conta.equipes.criarSala(equipe,
                                       Json{{"tipo", "ia"},
                                            {"nome", "Vitrine"},
                                            {"membros", Json::array({json::js(kAna), json::js(kBruno)})}},
                                       kAna);
        entrar(kAna);
        // Ana's prompt and its turn, as her desktop takes them.
        const Json corpo{{"texto", "Desenhe a vitrine"}, {"cid", "c1"}, {"executor", "cliente"}};
        const Json enviado = aguardar(EquipeApi::pedir("POST", u"/sala/"_s + sala + u"/mensagens"_s, corpo));
        fid = json::qs(enviado.value("fila_id", Json()));
        ASSERT_EQ(fid.size(), 32);
        const Json espera{{"espera", 0}};
        const Json vez = aguardar(EquipeApi::pedir("POST", u"/fila/"_s + fid + u"/vez"_s, espera));
        ASSERT_EQ(vez.value("vez", Json()), true) << vez.dump();
        ASSERT_TRUE(midias.isValid() && fora.isValid());
    }

    std::unique_ptr<MiniaturasCompartilhadas> novo() {
        MiniaturasCompartilhadas::Opcoes opcoes;
        opcoes.pastaDasMidias = midias.path();
        return std::make_unique<MiniaturasCompartilhadas>(
            conta.base(), u"chave-ana"_s, [this] { return sessaoDoTeste(&sessaoValida); }, fid, sala, opcoes);
    }
    static QList<Json> publicar(MiniaturasCompartilhadas& p, QList<AcaoDaIa> acoes) {
        return aguardar(p.acoes(std::move(acoes)));
    }
    static QString gravar(const QTemporaryDir& pasta, const QString& nome, const QByteArray& bytes) {
        const QString caminho = pasta.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return caminho;
    }
    QString gravar(const QString& nome, const QByteArray& bytes) { return gravar(midias, nome, bytes); }
    QList<apoio::PedidoGravado> envios() const { return pedidosEm(u"/fila/"_s + fid + u"/midia"_s); }
    QString referencia(const QByteArray& bytes) const { return referenciaDe(sala, bytes); }

    QString sala;
    QString fid;
    QTemporaryDir midias;
    QTemporaryDir fora;
    bool sessaoValida = true;
};

} // namespace

TEST_F(PublicadorDaResposta, AFourMiBImageOfTheMediaFolderIsUploadedAsTheRoomsAttachmentAndOneByteMoreIsNot) {
    const QByteArray bytes = png(mc::kMaiorAnexo, 'g');
    const QString grande = gravar(u"grande.png"_s, bytes);
    const QString demais = gravar(u"demais.png"_s, png(mc::kMaiorAnexo + 1, 'd'));
    auto publicador = novo();
    const QList<Json> formas = publicar(*publicador, {acao({midia(grande, u"image/png"_s, u"grande.png"_s),
                                                            midia(demais), midia(u"file://"_s + grande)})});
    ASSERT_EQ(formas.size(), 1);
    const Json esperadas = Json::array({
        Json{{"fonte", json::js(referencia(bytes))},
             {"mime", "image/png"},
             {"nome", "grande.png"},
             {"sensivel", false}},
        Json{{"fonte", json::js(referencia(bytes))},
             {"mime", "image/png"},
             {"nome", "x.png"},
             {"sensivel", false}},
    });
    EXPECT_EQ(formas[0].value("midias", Json()), esperadas) << formas[0].dump();

    ASSERT_EQ(envios().size(), 1) << "the same bytes under a file address reuse the upload";
    const apoio::PedidoGravado p = envios().first();
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_TRUE(p.consulta.isEmpty());
    EXPECT_EQ(p.cabecalho("authorization"), "Bearer chave-ana");
    EXPECT_EQ(p.cabecalho("content-type"), "application/json");
    const Json corpo = json::tentarLer(p.corpo).value_or(Json());
    QStringList chaves;
    for (auto it = corpo.begin(); it != corpo.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves, (QStringList{u"base64"_s, u"sha256"_s, u"tipo"_s, u"nome"_s, u"sensivel"_s}));
    EXPECT_EQ(QByteArray::fromBase64(json::qs(corpo.value("base64", Json())).toLatin1()), bytes);
    EXPECT_EQ(json::qs(corpo.value("sha256", Json())), cifra::sha256Hex(bytes));
    EXPECT_EQ(corpo.value("tipo", Json()), "image/png");
    EXPECT_EQ(corpo.value("nome", Json()), "grande.png");
    EXPECT_EQ(corpo.value("sensivel", Json()), false);
    EXPECT_EQ(conta.equipes.anexos.value(cifra::sha256Hex(bytes)), bytes);
}

TEST_F(PublicadorDaResposta, OneContentIsUploadedOncePerAnswerAndAChangedFileIsReadAgain) {
    const QByteArray bytes = png(2048, 'a');
    const QString a = gravar(u"a.png"_s, bytes);
    const QString b = gravar(u"b.png"_s, bytes);
    auto publicador = novo();
    const QList<AcaoDaIa> acoes = {acao({midia(a)}), acao({midia(a), midia(b)})};
    QList<Json> formas = publicar(*publicador, acoes);
    ASSERT_EQ(formas.size(), 2);
    ASSERT_EQ(midiasEm(formas[1]), 2);
    EXPECT_EQ(formas[0]["midias"][0]["fonte"], json::js(referencia(bytes)));
    EXPECT_EQ(formas[1]["midias"][0]["fonte"], json::js(referencia(bytes)));
    EXPECT_EQ(formas[1]["midias"][1]["fonte"], json::js(referencia(bytes)));
    EXPECT_EQ(envios().size(), 1);
    // The next pulse of the same answer publishes nothing again.
    EXPECT_EQ(publicar(*publicador, acoes), formas);
    EXPECT_EQ(envios().size(), 1);

    // The file changed: read again and uploaded; changed back, its bytes reuse the first upload.
    const QByteArray outros = png(4096, 'b');
    gravar(u"a.png"_s, outros);
    formas = publicar(*publicador, {acao({midia(a)})});
    EXPECT_EQ(formas[0]["midias"][0]["fonte"], json::js(referencia(outros)));
    EXPECT_EQ(envios().size(), 2);
    gravar(u"a.png"_s, bytes);
    formas = publicar(*publicador, {acao({midia(a)})});
    EXPECT_EQ(formas[0]["midias"][0]["fonte"], json::js(referencia(bytes))) << formas[0].dump();
    EXPECT_EQ(envios().size(), 2);

    // Another answer uploads again.
    auto outra = novo();
    publicar(*outra, {acao({midia(a)})});
    EXPECT_EQ(envios().size(), 3);
}

TEST_F(PublicadorDaResposta, PngBytesDeclaredJpegGoUpAsPngUnderTheirOwnStemAndKeepTheMediumsName) {
    const QByteArray bytes = png(1024, 'j');
    const QString foto = gravar(u"foto.jpg"_s, bytes);
    auto publicador = novo();
    const QList<Json> formas = publicar(*publicador, {acao({midia(foto, u"image/jpeg"_s, u"foto.jpg"_s)})});
    ASSERT_EQ(midiasEm(formas[0]), 1);
    EXPECT_EQ(formas[0]["midias"][0]["mime"], "image/png");
    EXPECT_EQ(formas[0]["midias"][0]["nome"], "foto.jpg");
    ASSERT_EQ(envios().size(), 1);
    const Json corpo = json::tentarLer(envios().first().corpo).value_or(Json());
    EXPECT_EQ(corpo.value("tipo", Json()), "image/png");
    EXPECT_EQ(corpo.value("nome", Json()), "foto.png");
}

TEST_F(PublicadorDaResposta, TheTwentyFifthMediumOfAnAnswerIsNotPublished) {
    QList<AcaoDaIa> acoes;
    int n = 0;
    for (int a = 0; a < 3; ++a) {
        QList<MidiaDaAcao> lista;
        for (int i = 0; i < (a < 2 ? 10 : 5); ++i, ++n)
            lista << midia(gravar(u"m%1.png"_s.arg(n), png(64 + n, char('a' + n % 26))));
        acoes << acao(lista);
    }
    auto publicador = novo();
    const QList<Json> formas = publicar(*publicador, acoes);
    ASSERT_EQ(formas.size(), 3);
    EXPECT_EQ(midiasEm(formas[0]), 10);
    EXPECT_EQ(midiasEm(formas[1]), 10);
    EXPECT_EQ(midiasEm(formas[2]), 4);
    EXPECT_EQ(envios().size(), 24);
}

TEST_F(PublicadorDaResposta, NothingButRasterBytesOfTheMediaFolderEverLeavesThisComputer) {
    const QByteArray imagem = png(512, 'i');
    const QString segredo = gravar(fora, u"id_ed25519.png"_s, imagem);
    const QString link = midias.filePath(u"atalho.png"_s);
    ASSERT_EQ(::symlink(QFile::encodeName(segredo).constData(), QFile::encodeName(link).constData()), 0);
    const QString fifo = midias.filePath(u"cano.png"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString texto = gravar(u"chave.png"_s, "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    const QString dentro = gravar(u"dentro.png"_s, imagem);
    QDir(midias.path()).mkpath(u"sub"_s);
    struct Caso {
        QString fonte;
        QString mime = u"image/png"_s;
    };
    const Caso casos[] = {
        {segredo},
        {u"file://"_s + segredo},
        {link},
        {fifo},
        {texto},
        {midias.filePath(u"sub/../../"_s) + QDir(fora.path()).dirName() + u"/id_ed25519.png"_s},
        {u"dentro.png"_s},
        {u"file://outra-maquina"_s + dentro},
        {u"//"_s + dentro.mid(1)},
        {u"\\\\servidor\\fotos\\dentro.png"_s},
        {u"C:\\fotos\\dentro.png"_s},
        {u"/v1/zu/library/files/0123456789abcdef0123456789abcdef"_s},
        {dentro, u"text/plain"_s},
        {dentro, u"image/svg+xml"_s},
        {midias.filePath(u"nao-existe.png"_s)},
    };
    auto publicador = novo();
    for (const Caso& c : casos) {
        const QList<Json> formas = publicar(*publicador, {acao({midia(c.fonte, c.mime)})});
        ASSERT_EQ(formas.size(), 1);
        EXPECT_FALSE(formas[0].contains("midias")) << c.fonte.toStdString() << " " << formas[0].dump();
    }
    EXPECT_TRUE(envios().isEmpty());
    // The same bytes from inside the folder do go.
    const QList<Json> formas = publicar(*publicador, {acao({midia(dentro)})});
    EXPECT_EQ(midiasEm(formas[0]), 1);
    EXPECT_EQ(envios().size(), 1);
}

TEST_F(PublicadorDaResposta, AnUploadAnsweredWithAnotherSourceFailsAndThreeFailuresStopTheAnswer) {
    const QString outra = u"{\"fonte\":\""_s + referenciaDe(kOutraSala, "x") + u"\"}"_s;
    conta.falhar("POST", u"/v1/zu/equipe/fila/"_s + fid + u"/midia"_s, QList<int>(3, 200), outra.toUtf8());
    QList<AcaoDaIa> acoes;
    for (int i = 0; i < 5; ++i)
        acoes << acao({midia(gravar(u"f%1.png"_s.arg(i), png(100 + i, 'f')))});
    auto publicador = novo();
    const QList<Json> formas = publicar(*publicador, acoes);
    ASSERT_EQ(formas.size(), 5);
    for (const Json& f : formas)
        EXPECT_FALSE(f.contains("midias")) << f.dump();
    EXPECT_EQ(envios().size(), 3) << "no new publication after the third failure";
    // The server answers again, but this answer publishes nothing more; the next answer does.
    EXPECT_FALSE(publicar(*publicador, acoes)[4].contains("midias"));
    EXPECT_EQ(envios().size(), 3);
    auto outro = novo();
    EXPECT_EQ(midiasEm(publicar(*outro, acoes)[4]), 1);
}

TEST_F(PublicadorDaResposta, AClosedPublisherOrAStaleSessionPublishesNothingNotEvenWebAddresses) {
    const QString local = gravar(u"a.png"_s, png(300, 'c'));
    const QList<AcaoDaIa> acoes = {acao({midia(u"https://imagens.exemplo.com/sol.png"_s), midia(local)})};
    struct Caso {
        const char* nome;
        std::function<void(bool& sessao, MiniaturasCompartilhadas&)> preparar;
    };
    const Caso casos[] = {
        {"closed", [](bool&, MiniaturasCompartilhadas& p) { p.fechar(); }},
        {"stale session", [](bool& sessao, MiniaturasCompartilhadas&) { sessao = false; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sessaoValida = true;
        auto publicador = novo();
        c.preparar(sessaoValida, *publicador);
        const QList<Json> formas = publicar(*publicador, acoes);
        ASSERT_EQ(formas.size(), 1);
        EXPECT_FALSE(formas[0].contains("midias"));
        EXPECT_EQ(formas[0].value("rotulo", Json()), "Imagem");
    }
    EXPECT_TRUE(envios().isEmpty());
    sessaoValida = true;
    auto aberto = novo();
    EXPECT_EQ(midiasEm(publicar(*aberto, acoes)[0]), 2);
}

TEST_F(PublicadorDaResposta, AnAnswerUploadsAtMostTwentyFourMiBAndASmallerContentMayStillGo) {
    QList<MidiaDaAcao> lista;
    for (int i = 0; i < 7; ++i)
        lista << midia(gravar(u"g%1.png"_s.arg(i), png(mc::kMaiorAnexo - 1000, char('k' + i))));
    lista << midia(gravar(u"pequena.png"_s, png(100, 'z')));
    auto publicador = novo();
    const QList<Json> formas = publicar(*publicador, {acao(lista)});
    ASSERT_EQ(midiasEm(formas[0]), 7) << "six large ones and the small one";
    EXPECT_EQ(envios().size(), 7);
    EXPECT_EQ(formas[0]["midias"][6]["fonte"], json::js(referencia(png(100, 'z'))));
}

TEST_F(PublicadorDaResposta, APulseNeverWaitsForThePublicationAndTheEndTakesTheFinalOneWithoutSecrets) {
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(u"ferramentas"_s);
    const QByteArray primeira = png(700, 'p');
    const QByteArray segunda = png(900, 's');
    const QString a = QDir(pasta).filePath(u"primeira.png"_s);
    const QString b = QDir(pasta).filePath(u"segunda.png"_s);
    for (const auto& [caminho, bytes] : {std::pair{a, primeira}, std::pair{b, segunda}}) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    bool valida = true;
    std::unique_ptr<MidiasDaResposta> midias =
        aguardar(MidiasDaResposta::abrir(sala, fid, [&valida] { return valida; }, {}));
    ASSERT_TRUE(midias) << "Ana's team credential opens a publisher in her media library";

    AcaoDaIa::Campos c;
    c.ferramenta = u"gerar_imagem"_s;
    c.rotulo = u"Imagem"_s;
    c.saida = u"usei a chave sk-abcdefghijklmnop1234"_s;
    c.midias = {midia(a)};
    Message viva(u"r1"_s, u"c1"_s, u"assistant"_s, {ContentPart::text(u"Aqui está"_s)}, 1, 1);
    viva.acoes = {AcaoDaIa(c)};
    midias->preparar(viva);
    EXPECT_FALSE(midias->acoes()) << "the tick goes on before anything is read or uploaded";
    midias->preparar(viva);
    ate([&] { return midias->acoes().has_value(); });
    ASSERT_EQ(midias->acoes()->size(), 1u);
    const Json& publicada = (*midias->acoes())[0];
    EXPECT_EQ(publicada["midias"][0]["fonte"], json::js(referencia(primeira)));
    EXPECT_FALSE(json::qs(publicada.value("saida", Json())).contains(u"sk-abcdefghijklmnop1234"_s))
        << publicada.dump();
    EXPECT_EQ(envios().size(), 1) << "a second tick while it ran started no second publication";

    c.midias = {midia(b)};
    const Json finais = aguardar(midias->finais({viva.acoes.first(), AcaoDaIa(c)}));
    ASSERT_EQ(finais.size(), 2u);
    EXPECT_EQ(finais[0]["midias"][0]["fonte"], json::js(referencia(primeira)));
    EXPECT_EQ(finais[1]["midias"][0]["fonte"], json::js(referencia(segunda)));
    EXPECT_EQ(envios().size(), 2) << "the first medium's upload was reused";

    // Once the answer's session is over, nothing more goes.
    valida = false;
    const QByteArray terceira = png(1100, 't');
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(terceira);
    f.close();
    const Json depois = aguardar(midias->finais({viva.acoes.first()}));
    ASSERT_EQ(depois.size(), 1u);
    EXPECT_FALSE(depois[0].contains("midias"));
    EXPECT_EQ(envios().size(), 2);
}

TEST_F(PublicadorDaResposta, APrivateVideoReachesTheRoomAsItsCoverAndABadCoverCountsAsAFailure) {
    const QString video = u"/v1/zu/video/0123456789abcdef0123456789abcdef/arquivo"_s;
    const QString capa = u"/v1/zu/video/0123456789abcdef0123456789abcdef/capa"_s;
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(600, 'j');
    QStringList pedidas;
    QByteArray devolver = jpeg;
    MiniaturasCompartilhadas::Opcoes opcoes;
    opcoes.pastaDasMidias = midias.path();
    opcoes.baixarCapa = [&pedidas, &devolver](QString rota, QNetworkAccessManager* cliente) {
        pedidas << rota;
        EXPECT_NE(cliente, nullptr) << "the publisher's own client";
        return capaDoTeste(devolver);
    };
    MiniaturasCompartilhadas publicador(
        conta.base(), u"chave-ana"_s, [this] { return sessaoDoTeste(&sessaoValida); }, fid, sala, opcoes);
    MidiaDaAcao m = midia(video, u"video/mp4"_s, u"clipe.mp4"_s);
    m.miniatura = capa;
    QList<Json> formas = publicar(publicador, {acao({m}), acao({m})});
    ASSERT_EQ(formas.size(), 2);
    const Json esperada = Json::array({Json{{"fonte", json::js(referencia(jpeg))},
                                            {"miniatura", json::js(referencia(jpeg))},
                                            {"mime", "image/jpeg"},
                                            {"nome", "clipe-capa.jpg"},
                                            {"sensivel", false}}});
    EXPECT_EQ(formas[0].value("midias", Json()), esperada) << formas[0].dump();
    EXPECT_EQ(formas[1].value("midias", Json()), esperada);
    EXPECT_EQ(pedidas, QStringList{capa}) << "the cover is fetched once per answer";
    ASSERT_EQ(envios().size(), 1);
    EXPECT_EQ(json::tentarLer(envios().first().corpo).value_or(Json()).value("nome", Json()),
              "clipe-capa.jpg");

    // Covers that are no raster image, empty or too large are failures: after three, nothing.
    const QByteArray ruins[] = {QByteArray("<svg/>"), QByteArray(), png(mc::kMaiorAnexo + 1, 'x')};
    for (qsizetype i = 0; i < 3; ++i) {
        devolver = ruins[i];
        MidiaDaAcao outra = m;
        outra.miniatura = u"/v1/zu/video/%1/capa"_s.arg(QString::number(i).repeated(32));
        EXPECT_FALSE(publicar(publicador, {acao({outra})})[0].contains("midias"));
    }
    const QString local = gravar(u"depois.png"_s, png(100, 'd'));
    EXPECT_FALSE(publicar(publicador, {acao({midia(local)})})[0].contains("midias"));
    EXPECT_EQ(envios().size(), 1);
}
