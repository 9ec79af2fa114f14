#include "ui/ia_local/logo_do_modelo.h"

#include "apoio/captura.h"
#include "apoio/hf_simulado.h"
#include "apoio/tarefa.h"
#include "core/registros/presets.h"
#include "ia_local/logos.h"
#include "ui/base/tema.h"

#include <QBuffer>
#include <QCoro/QCoroTimer>
#include <QHBoxLayout>
#include <QImage>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace apoio_ia_local;

namespace {

QByteArray png(QColor cor) {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(cor);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

QColor centro(QWidget& w) {
    const QImage img = w.grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 4);
}

class LogoDoModeloNaTela : public ::testing::Test {
protected:
    void SetUp() override {
        presets::definirDominioDaCasaParaTeste(u"lumora.teste"_s);
        logos.baixarPermitido = true;
    }
    void TearDown() override {
        presets::definirDominioDaCasaParaTeste(QString());
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    HfSimulado hf;
    LogosDaIaLocal logos;
};

TEST_F(LogoDoModeloNaTela, DoisControlesDoMesmoCaminhoFazemUmPedidoEMostramAImagem) {
    hf.arquivos.insert(u"/ia-local/logos/verde.webp"_s, png(Qt::green));
    QWidget janela;
    auto* linha = new QHBoxLayout(&janela);
    auto* a = new LogoDoModelo(logos, u"Qwen3"_s, u"logos/verde.webp"_s, std::nullopt, 40);
    auto* b = new LogoDoModelo(logos, u"Qwen3"_s, u"logos/verde.webp"_s, std::nullopt, 40);
    linha->addWidget(a);
    linha->addWidget(b);
    janela.show();
    ASSERT_TRUE(apoio::girarAte([&] { return a->mostraImagem() && b->mostraImagem(); }))
        << a->mostraImagem() << b->mostraImagem();
    EXPECT_EQ(hf.pedidosDoArquivo(u"/ia-local/logos/verde.webp"_s).size(), 1);
    EXPECT_EQ(centro(*a), QColor(Qt::green));

    // Another path: the picture goes, the initials tile shows until the new one loads.
    a->definirLogo(u"logos/ausente.webp"_s);
    EXPECT_FALSE(a->mostraImagem());
    ASSERT_TRUE(apoio::girarAte([&] { return logos.tentouSemSucesso(u"logos/ausente.webp"_s); }));
    EXPECT_FALSE(a->mostraImagem());
    EXPECT_NE(centro(*a), QColor(Qt::green));
}

TEST_F(LogoDoModeloNaTela, BytesQueNaoDecodificamViramIniciais) {
    // A picture's signature with nothing decodable behind it.
    QByteArray falso("\x89" "PNG\r\n\x1a\n", 8);
    falso += QByteArray(64, 'x');
    hf.arquivos.insert(u"/ia-local/logos/falso.webp"_s, falso);
    LogoDoModelo l(logos, u"Gemma"_s, u"logos/falso.webp"_s, 0xFF4285F4, 40);
    l.show();
    ASSERT_TRUE(apoio::girarAte([&] { return logos.emMemoria(u"logos/falso.webp"_s).has_value(); }));
    l.grab();
    EXPECT_TRUE(apoio::girarAte([&] { return !l.mostraImagem(); }));
    EXPECT_EQ(l.corDoFundo(), QColor(0xFF4285F4));
}

TEST_F(LogoDoModeloNaTela, TiraDeLogosClaraEEscura) {
    hf.arquivos.insert(u"/ia-local/logos/verde.webp"_s, png(QColor(0x22, 0xAA, 0x55)));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget faixa;
        faixa.setAutoFillBackground(true);
        auto* linha = new QHBoxLayout(&faixa);
        linha->addWidget(new LogoDoModelo(logos, u"Qwen3 14B"_s, u"logos/verde.webp"_s, std::nullopt, 40));
        for (const char* nome : {"deepseek-r1 distill", "Gemma 4", "Phi-4 mini", "", "42"})
            linha->addWidget(new LogoDoModelo(logos, QString::fromUtf8(nome), QString(), std::nullopt, 40));
        LogoDoModelo* ministral = logos::logoPeloNome(logos, u"Ministral 3 8B"_s);
        linha->addWidget(ministral);
        faixa.resize(400, 64);
        faixa.show();
        // Every load the strip asked for has ended (the family's built-in logo is not served
        // here): a capture taken while one is in flight shows whichever tile came first, and a
        // load the test leaves behind outlives the loader it waits on.
        ASSERT_TRUE(apoio::girarAte([&] {
            return logos.emMemoria(u"logos/verde.webp"_s).has_value() && logos.tentouSemSucesso(ministral->logo());
        }));
        apoio::aguardar(QCoro::sleepFor(20ms));
        apoio::salvarCaptura(&faixa, escuro ? u"logos_ia_local_escuro"_s : u"logos_ia_local_claro"_s);
    }
    EXPECT_EQ(std::unique_ptr<LogoDoModelo>(logos::logoPeloNome(logos, u"qwen2.5-coder"_s))->logo(),
              u"logos/qwen-4541937d070c.webp"_s);
    EXPECT_EQ(std::unique_ptr<LogoDoModelo>(logos::logoPeloNome(logos, u"algo novo"_s))->nome(), u"algo novo"_s);
}

} // namespace
