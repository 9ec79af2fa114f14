/*
 * Checks how logos are loaded by path from a simulated server, kept in memory and in an optional
 * folder, and what stands in for a missing logo. The fixture pairs a server that records its
 * requests with a loader allowed to download. Tests put bytes on the server, await loads, then
 * compare both the bytes and the number of requests. The last test needs no server, since colours,
 * initials and families come from the name alone.
 */
#include "ia_local/logos.h"

#include "apoio/hf_simulado.h"
#include "apoio/tarefa.h"
#include "core/registros/presets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace apoio_ia_local;

namespace {

QByteArray webp(qint64 tamanho) {
    // The length is explicit because the zero bytes would otherwise end the text at RIFF. Sizes
    // below 16 would cut the signature.
    QByteArray b("RIFF\0\0\0\0WEBPVP8 ", 16);
    b.resize(tamanho, 'w');
    return b;
}

class Logos : public ::testing::Test {
protected:
    void SetUp() override {
        presets::definirDominioDaCasaParaTeste(u"lumora.teste"_s);
        logos.baixarPermitido = true;
    }
    void TearDown() override { presets::definirDominioDaCasaParaTeste(QString()); }
    int pedidosDe(const QString& caminho) const { return hf.pedidosDoArquivo(caminho).size(); }

    HfSimulado hf;
    LogosDaIaLocal logos;
    QTemporaryDir pasta;
};

TEST_F(Logos, MesmoCaminhoAoMesmoTempoFazUmPedido) {
    hf.arquivos.insert(u"/ia-local/logos/qwen-1.webp"_s, webp(500));
    // Both tasks are created before either is awaited, so the second load has to share the request
    // of the first.
    auto um = logos.carregar(u"logos/qwen-1.webp"_s);
    auto dois = logos.carregar(u"logos/qwen-1.webp"_s);
    const auto a = apoio::aguardar(std::move(um));
    const auto b = apoio::aguardar(std::move(dois));
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, webp(500));
    EXPECT_EQ(b, a);
    EXPECT_EQ(pedidosDe(u"/ia-local/logos/qwen-1.webp"_s), 1);
    EXPECT_EQ(logos.emMemoria(u"logos/qwen-1.webp"_s), a);
    // Served from memory afterwards.
    apoio::aguardar(logos.carregar(u"logos/qwen-1.webp"_s));
    EXPECT_EQ(pedidosDe(u"/ia-local/logos/qwen-1.webp"_s), 1);
    EXPECT_EQ(hf.pedidos[0].cabecalho("user-agent"), "ChatLumoraIA");
}

TEST_F(Logos, TetoDeBytesECaminhosRecusados) {
    // One byte over 256 KiB is refused, exactly 256 KiB is accepted. texto.webp is small enough,
    // but its bytes carry no image signature.
    hf.arquivos.insert(u"/ia-local/logos/grande.webp"_s, webp(262'145));
    hf.arquivos.insert(u"/ia-local/logos/justo.webp"_s, webp(262'144));
    hf.arquivos.insert(u"/ia-local/logos/texto.webp"_s, QByteArray(100, 't'));
    EXPECT_FALSE(apoio::aguardar(logos.carregar(u"logos/grande.webp"_s)));
    EXPECT_TRUE(logos.tentouSemSucesso(u"logos/grande.webp"_s));
    const auto justo = apoio::aguardar(logos.carregar(u"logos/justo.webp"_s));
    ASSERT_TRUE(justo);
    EXPECT_EQ(justo->size(), 262'144);
    EXPECT_FALSE(apoio::aguardar(logos.carregar(u"logos/texto.webp"_s)));
    // A failed path is not tried again.
    apoio::aguardar(logos.carregar(u"logos/grande.webp"_s));
    EXPECT_EQ(pedidosDe(u"/ia-local/logos/grande.webp"_s), 1);
    hf.pedidos.clear();
    for (const QString& c : {u"logos/Qwen.webp"_s, u"logos/../x.webp"_s, u"imgs/x.webp"_s, u"logos/x.png"_s,
                             u"https://outro/logos/x.webp"_s}) {
        EXPECT_FALSE(apoio::aguardar(logos.carregar(c))) << c.toStdString();
        // A path refused by its form is not remembered as a failed attempt, unlike grande.webp,
        // which was requested first.
        EXPECT_FALSE(logos.tentouSemSucesso(c));
    }
    EXPECT_TRUE(hf.pedidos.isEmpty());
}

TEST_F(Logos, PastaDeLogosServeESubstituiOQueNaoEImagem) {
    logos.pasta = pasta.filePath(u"logos"_s);
    QDir().mkpath(*logos.pasta);
    {
        QFile f(*logos.pasta + u"/a-1.webp"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("não é imagem nenhuma");
    }
    // The folder's copy has a valid name but no image bytes, so the load goes on to the server and
    // overwrites the file.
    hf.arquivos.insert(u"/ia-local/logos/a-1.webp"_s, webp(64));
    EXPECT_EQ(apoio::aguardar(logos.carregar(u"logos/a-1.webp"_s)), webp(64));
    QFile f(*logos.pasta + u"/a-1.webp"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), webp(64));
    f.close();

    // In a test run of the toolkit nothing is downloaded, but the folder still serves.
    LogosDaIaLocal semRede;
    EXPECT_FALSE(semRede.baixarPermitido);
    semRede.pasta = logos.pasta;
    hf.pedidos.clear();
    EXPECT_EQ(apoio::aguardar(semRede.carregar(u"logos/a-1.webp"_s)), webp(64));
    EXPECT_FALSE(apoio::aguardar(semRede.carregar(u"logos/b-2.webp"_s)));
    EXPECT_TRUE(hf.pedidos.isEmpty());
    EXPECT_TRUE(LogosDaIaLocal::pareceImagemParaTeste(QByteArray("\x89"
                                                                 "PNG\r\n\x1a\n0000",
                                                                 12)));
    // The literal is split because a hex escape takes in all the hex digits that follow: joined,
    // the zeros would become part of \xE0.
    EXPECT_TRUE(LogosDaIaLocal::pareceImagemParaTeste(QByteArray("\xFF\xD8\xFF\xE0"
                                                                 "00000000",
                                                                 12)));
    EXPECT_FALSE(LogosDaIaLocal::pareceImagemParaTeste(QByteArray("RIFF0000WEB", 11)));
}

TEST(LogosDeReserva, CoresIniciaisEFamilias) {
    EXPECT_EQ(logos::corDeReserva(u"abc"_s), 0xFF0F766Eu);
    EXPECT_EQ(logos::corDeReserva(QString()), 0xFF2563EBu);
    EXPECT_EQ(logos::corDeReserva(u"Qwen"_s), logos::corDeReserva(u"qwen"_s));
    EXPECT_EQ(logos::iniciais(QString()), u"?"_s);
    // Hyphens and spaces separate words and two of them count, so distill is dropped. Words that
    // start with a digit are skipped, as in Qwen3 14B, unless nothing else is left: 42 gives 4.
    EXPECT_EQ(logos::iniciais(u"deepseek-r1 distill"_s), u"DR"_s);
    EXPECT_EQ(logos::iniciais(u"Qwen3 14B"_s), u"Q"_s);
    EXPECT_EQ(logos::iniciais(u"7b modelo"_s), u"M"_s);
    EXPECT_EQ(logos::iniciais(u"42"_s), u"4"_s);
    EXPECT_EQ(logos::familiaPeloNome(u"Ministral 3 8B"_s), u"Mistral"_s);
    EXPECT_EQ(logos::familiaPeloNome(u"phi-4-mini"_s), u"Phi"_s);
    // The letters phi occur inside graphite, but a match in the middle of a word does not count.
    EXPECT_EQ(logos::familiaPeloNome(u"graphite"_s), QString());
    const auto qwen = logos::familiaDaReserva(u"Qwen"_s);
    ASSERT_TRUE(qwen);
    EXPECT_EQ(qwen->logo, u"logos/qwen-4541937d070c.webp"_s);
    EXPECT_EQ(qwen->cor, 0xFF615CEDu);
    EXPECT_FALSE(logos::familiaDaReserva(u"Llama"_s));
}

} // namespace
