/*
 * Drives the guide card and the target frames through a real AprenderLumora, then reads back what
 * the widgets show. A test changes the guide's progress with em(), lets events run, and looks
 * widgets up by object name, so data flows from the guide to the card. Clicks flow the other way:
 * into the guide's progress, or through the callback into alvos. Progress is also saved to disk,
 * which is why the fixture must wait for pending writes before it deletes the account's folder.
 */
#include "ui/chat/guia_no_chat.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "apoio/traducao.h"
#include "aprender/aprender_lumora.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The layout of janela owns the card through the widget tree, while the card keeps using guia. The
// window therefore has to go before the guide does.
class CartaoDoGuia : public ::testing::Test {
protected:
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        guia.usarConta(u"eu"_s);
        janela = std::make_unique<QWidget>();
        auto* coluna = new QVBoxLayout(janela.get());
        coluna->setContentsMargins(0, 0, 0, 0);
        cartao = new GuiaNoChat(guia, [this](const QString& alvo) { alvos << alvo; });
        coluna->addWidget(cartao);
        // The stretch takes the height left over, so the card's own height can be measured later
        // instead of filling the window.
        coluna->addStretch(1);
        janela->resize(760, 720);
        janela->show();
    }
    // The order matters: the window goes first, then pending saves are waited for, so that no late
    // write recreates the folder after its removal. The path may be a directory or, after the
    // failed-save test, a plain file; QFile::remove handles the file and removeRecursively the
    // directory.
    void TearDown() override {
        janela.reset();
        apoio::girarAte([this] { return guia.gravacoesPendentes() == 0; });
        const QString pasta = QFileInfo(AprenderLumora::arquivoDe(u"eu"_s)).absolutePath();
        QFile::remove(pasta);
        QDir(pasta).removeRecursively();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // The guide active at `posicao`, with `perfil`.
    void em(int posicao, std::optional<PerfilAprender> perfil = std::nullopt) {
        guia.mudar([=](ProgressoAprender& p) {
            p.ativo = true;
            p.posicao = posicao;
            p.perfil = perfil;
        });
        girar();
    }
    static void girar() {
        // The condition never holds, so the limit of 30 is what ends the wait; it simply gives
        // queued events time to run.
        apoio::girarAte([] { return false; }, 30);
    }
    // Null means either that no such child exists or that it is hidden, so a test can treat both
    // as "not offered". Visibility is asked relative to janela, which leaves the window's own
    // state out of the answer.
    template <typename T = QPushButton> T* achar(const QString& nome) const {
        T* w = cartao->findChild<T*>(nome);
        return w && w->isVisibleTo(janela.get()) ? w : nullptr;
    }
    // An absent or hidden label reads as an empty string, which is how the table of steps expects
    // "no example".
    QString texto(const QString& nome) const {
        auto* l = achar<QLabel>(nome);
        return l ? l->text() : QString();
    }

    AprenderLumora guia;
    std::unique_ptr<QWidget> janela;
    GuiaNoChat* cartao = nullptr;
    QStringList alvos;
};

} // namespace

TEST_F(CartaoDoGuia, ShowsTheStepWithItsButtons) {
    EXPECT_FALSE(cartao->isVisibleTo(janela.get())) << "no current step: nothing";
    struct Caso {
        int posicao;
        std::optional<PerfilAprender> perfil;
        QString titulo, exemplo;
        bool voltar, ir;
    };
    // Positions count from 0 and titles from 1, so posicao 2 reads "3/5". Position 4 appears three
    // times because its example depends on the profile; with no profile it falls back to the
    // beginner's text.
    const Caso casos[] = {
        {0, std::nullopt, u"1/5 · Escreva sem enviar"_s, {}, false, false},
        {1, std::nullopt, u"2/5 · Conheça o modelo"_s, {}, true, false},
        {2, std::nullopt, u"3/5 · Encontre seus arquivos"_s, {}, true, true},
        {3, std::nullopt, u"4/5 · Encontre os ajustes"_s, {}, true, true},
        {4, PerfilAprender::equipe, u"5/5 · Prepare um pedido claro"_s,
         u"Exemplo: prepare uma pauta / equipe inventada / separe por assunto."_s, true, false},
        {4, std::nullopt, u"5/5 · Prepare um pedido claro"_s,
         u"Exemplo: explique um assunto / estou começando / use palavras simples."_s, true, false},
        {4, PerfilAprender::programar, u"5/5 · Prepare um pedido claro"_s,
         u"Exemplo: explique uma função / código de exemplo / mostre os cuidados."_s, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.titulo.toStdString());
        em(c.posicao, c.perfil);
        EXPECT_TRUE(cartao->isVisibleTo(janela.get()));
        EXPECT_EQ(texto(u"titulo-do-guia"_s), c.titulo);
        EXPECT_EQ(texto(u"exemplo-do-guia"_s), c.exemplo);
        EXPECT_EQ(achar(u"guia-voltar"_s) != nullptr, c.voltar);
        EXPECT_EQ(achar(u"guia-ir"_s) != nullptr, c.ir);
        EXPECT_NE(achar(u"guia-pular"_s), nullptr);
        EXPECT_NE(achar(u"guia-pausar"_s), nullptr);
        EXPECT_FALSE(texto(u"instrucao-do-guia"_s).isEmpty());
    }
    // The loop leaves the guide on its last case, position 4, so this is the instruction of step
    // 5/5.
    EXPECT_EQ(texto(u"instrucao-do-guia"_s),
              u"Escreva três linhas de exemplo: o que quer, um contexto inventado e "
              u"como quer a resposta. Não envie."_s);
}

TEST_F(CartaoDoGuia, ButtonsChangeTheGuide) {
    em(2);
    apoio::salvarCaptura(janela.get(), u"guia_no_chat_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    girar();
    apoio::salvarCaptura(janela.get(), u"guia_no_chat_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
    girar();

    // Checked without running events: the callback gets its target during the click itself. The
    // step does not advance, since going back from here lands on 2/5.
    achar(u"guia-ir"_s)->click();
    EXPECT_EQ(alvos, QStringList{u"biblioteca"_s});
    achar(u"guia-voltar"_s)->click();
    girar();
    EXPECT_EQ(texto(u"titulo-do-guia"_s), u"2/5 · Conheça o modelo"_s);
    achar(u"guia-pular"_s)->click();
    girar();
    EXPECT_EQ(texto(u"titulo-do-guia"_s), u"3/5 · Encontre seus arquivos"_s);
    EXPECT_TRUE(guia.progresso().pulados.contains(u"modelo"_s));

    // Paused: the card goes, the place stays for when the guide is resumed.
    achar(u"guia-pausar"_s)->click();
    girar();
    EXPECT_FALSE(cartao->isVisibleTo(janela.get()));
    EXPECT_EQ(guia.progresso().posicao, 2);
    // Sets the active flag alone, so the 3/5 title that follows proves the position survived the
    // pause.
    guia.mudar([](ProgressoAprender& p) { p.ativo = true; });
    girar();
    EXPECT_EQ(texto(u"titulo-do-guia"_s), u"3/5 · Encontre seus arquivos"_s);

    // At most 26% of the window's height.
    janela->resize(760, 300);
    girar();
    // 26% of the 300 pixels set above is 78.
    EXPECT_LE(cartao->height(), 78);
}

TEST_F(CartaoDoGuia, AFailedSaveOffersToSaveAgainAboveTheStep) {
    const QString pasta = QFileInfo(AprenderLumora::arquivoDe(u"eu"_s)).absolutePath();
    // Puts a plain file where the account's folder should be, so a save cannot create anything
    // inside it. The parent path is made first because the blocking file needs somewhere to live.
    QDir(pasta).removeRecursively();
    QDir().mkpath(QFileInfo(pasta).absolutePath());
    {
        QFile bloqueio(pasta);
        ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    }
    em(1);
    // The save finishes outside the call that changed the progress, so the retry button has to be
    // waited for.
    ASSERT_TRUE(apoio::girarAte([&] { return achar(u"salvar-novamente"_s) != nullptr; }));
    EXPECT_EQ(texto(u"falha-do-guia"_s),
              u"Não foi possível salvar o progresso. Mantenha o app aberto e tente novamente."_s);
    // Both labels are mapped to the card's coordinates, since their own y values may be relative
    // to different parents.
    EXPECT_LT(achar<QLabel>(u"falha-do-guia"_s)->mapTo(cartao, QPoint()).y(),
              achar<QLabel>(u"titulo-do-guia"_s)->mapTo(cartao, QPoint()).y());
    EXPECT_NE(achar(u"guia-pular"_s), nullptr) << "the step stays usable";
    apoio::salvarCaptura(janela.get(), u"guia_no_chat_falha"_s);

    QFile::remove(pasta);
    achar(u"salvar-novamente"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return achar(u"salvar-novamente"_s) == nullptr; }));
    EXPECT_EQ(texto(u"titulo-do-guia"_s), u"2/5 · Conheça o modelo"_s);
}

TEST_F(CartaoDoGuia, EveryTextIsTranslated) {
    // Step 2 shows the button that goes to a place and step 4 shows the example, so the two cover
    // the optional parts of the card.
    for (const int posicao : {2, 4}) {
        em(posicao, PerfilAprender::trabalho);
        for (const char* codigo : {"en", "ja"}) {
            SCOPED_TRACE(codigo);
            const auto sobras = apoio::naoTraduzidos(
                [this] {
                    auto w = std::make_unique<GuiaNoChat>(guia, [](const QString&) {});
                    w->resize(700, 300);
                    return std::unique_ptr<QWidget>(std::move(w));
                },
                QString::fromUtf8(codigo), {});
            EXPECT_TRUE(sobras.isEmpty()) << sobras.join(u" | "_s).toStdString();
        }
    }
}

// The frame around a place the guide talks about: on its own step (the composer also on the
// profile step), drawn over the child without taking its clicks.
TEST_F(CartaoDoGuia, ATargetIsFramedWhileItsStepIsCurrent) {
    auto* botao = new QPushButton(u"Modelo A"_s);
    int cliques = 0;
    QObject::connect(botao, &QPushButton::clicked, [&] { ++cliques; });
    auto* modelo = new AlvoAprender(guia, u"modelo"_s, botao);
    auto* rascunho = new AlvoAprender(guia, u"rascunho"_s, new QLabel(u"Peça qualquer coisa"_s));
    janela->layout()->addWidget(modelo);
    janela->layout()->addWidget(rascunho);
    EXPECT_EQ(modelo->objectName(), u"alvo-aprender-modelo"_s);
    girar();
    EXPECT_FALSE(modelo->destacado()) << "the guide is not running";

    // Position 1 lights the model and positions 0 and 4 the composer; position 2 lights neither,
    // which proves that a frame is also taken away.
    const struct {
        int posicao;
        bool modelo;
        bool rascunho;
    } casos[] = {{0, false, true}, {1, true, false}, {2, false, false}, {4, false, true}};
    for (const auto& c : casos) {
        em(c.posicao);
        EXPECT_EQ(modelo->destacado(), c.modelo) << c.posicao;
        EXPECT_EQ(rascunho->destacado(), c.rascunho) << c.posicao;
    }

    em(1);
    // A click over the frame lands on the child under it.
    QWidget* sob = modelo->childAt(modelo->rect().center());
    // childAt skips widgets that are transparent to the mouse, so getting the button here proves
    // the frame above it does not intercept clicks.
    ASSERT_EQ(sob, botao);
    QTest::mouseClick(sob, Qt::LeftButton);
    EXPECT_EQ(cliques, 1);
    for (const auto modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        girar();
        apoio::salvarCaptura(modelo, modo == tema::Modo::claro ? u"alvo_aprender_claro"_s
                                                               : u"alvo_aprender_escuro"_s);
    }
}
