#include "ui/mensagem/selecao_segura.h"
#include "apoio/diagnosticos_de_teste.h"

#include "core/base/relogio.h"
#include "core/diagnostico/diagnostico_de_selecao.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/mensagem/bloco_de_codigo.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct SelecaoTeste : ::testing::Test {
    void SetUp() override {
        relogio::RelogioManual::instalar();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerDiagnosticos();
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        relogio::RelogioManual::desinstalar();
    }
    static int contador(const char* chave) {
        return DiagnosticoDeSelecao::fotografar().contadores.value(QString::fromLatin1(chave));
    }
    static TextoRico* texto(const QString& t, QWidget* pai) {
        auto* r = new TextoRico(pai);
        r->definir(u"<p>"_s + t + u"</p>"_s, tema::atual().fonte(tema::Papel::corpo), Qt::black);
        return r;
    }
};

TEST_F(SelecaoTeste, UnmeasuredPiecesGoLastUntilAFrameWithoutSelectionSortsThem) {
    QWidget janela;
    auto* coluna = new QVBoxLayout(&janela);
    TextoRico* a = texto(u"primeiro"_s, &janela);
    TextoRico* b = texto(u"segundo"_s, &janela);
    coluna->addWidget(a);
    coluna->addWidget(b);
    DelegadoDeSelecaoSeguro d;
    // Registered before anything is shown: nothing can be told, the order is provisional.
    d.registrar({b, a});
    EXPECT_TRUE(d.ordemProvisoria());
    EXPECT_TRUE(d.reordenacaoAgendada());
    janela.resize(300, 200);
    janela.show();
    QApplication::processEvents();
    // A selection under way is never reordered.
    d.definirSelecao(0, 1);
    relogio::RelogioManual::atual()->avancar(16);
    EXPECT_EQ(d.pecas(), (QList<QWidget*>{b, a}));
    EXPECT_TRUE(d.reordenacaoAgendada());
    d.limpar();
    relogio::RelogioManual::atual()->avancar(16);
    EXPECT_EQ(d.pecas(), (QList<QWidget*>{a, b}));
    EXPECT_FALSE(d.ordemProvisoria());
    // Measured pieces go in screen order right away.
    TextoRico* c = texto(u"terceiro"_s, &janela);
    coluna->insertWidget(0, c);
    QApplication::processEvents();
    d.registrar({c});
    EXPECT_EQ(d.pecas().first(), c);
}

TEST_F(SelecaoTeste, AFrameSortsPiecesUnderNestedParentsByWhereTheyShow) {
    // Pieces at different depths: each one's place on screen adds the places of all its
    // parents, so a piece at the top of a lower box still comes after those above the box.
    QWidget janela;
    auto* coluna = new QVBoxLayout(&janela);
    auto* cima = new QWidget(&janela);
    auto* dentroDeCima = new QVBoxLayout(cima);
    TextoRico* a1 = texto(u"a1"_s, cima);
    TextoRico* a2 = texto(u"a2"_s, cima);
    dentroDeCima->addWidget(a1);
    dentroDeCima->addWidget(a2);
    auto* baixo = new QWidget(&janela);
    auto* lado = new QHBoxLayout(baixo);
    auto* fundo = new QWidget(baixo);
    auto* dentroDoFundo = new QVBoxLayout(fundo);
    dentroDoFundo->setContentsMargins(0, 0, 0, 0);
    TextoRico* b1 = texto(u"b1"_s, fundo);
    dentroDoFundo->addWidget(b1);
    TextoRico* b2 = texto(u"b2"_s, baixo);
    lado->addWidget(fundo);
    lado->addWidget(b2);
    coluna->addWidget(cima);
    coluna->addWidget(baixo);
    DelegadoDeSelecaoSeguro d;
    d.registrar({b2, b1, a2, a1});
    janela.resize(400, 300);
    janela.show();
    QApplication::processEvents();
    relogio::RelogioManual::atual()->avancar(16);
    ASSERT_FALSE(d.ordemProvisoria());
    QList<QWidget*> naTela = {a1, a2, b1, b2};
    std::stable_sort(naTela.begin(), naTela.end(), [](QWidget* x, QWidget* y) {
        const QPoint px = x->mapToGlobal(QPoint(0, 0)), py = y->mapToGlobal(QPoint(0, 0));
        return px.y() != py.y() ? px.y() < py.y() : px.x() < py.x();
    });
    ASSERT_LT(naTela.indexOf(a2), naTela.indexOf(b1)) << "the upper box shows above the lower one";
    ASSERT_LT(naTela.indexOf(a1), naTela.indexOf(a2));
    EXPECT_EQ(d.pecas(), naTela);
}

TEST_F(SelecaoTeste, AClearWalksACopySkipsLeaversAndNotifiesOnce) {
    QWidget janela;
    QList<QWidget*> pecas;
    for (int i = 0; i < 4; ++i)
        pecas.append(new QWidget(&janela));
    DelegadoDeSelecaoSeguro d;
    d.registrar(pecas);
    QApplication::processEvents();
    QSignalSpy mudou(&d, &DelegadoDeSelecaoSeguro::mudou);
    QList<QWidget*> visitadas;
    auto* nova = new QWidget(&janela);
    bool uma = false;
    d.aoLimparPeca = [&](QWidget* p) {
        visitadas.append(p);
        if (p == pecas.at(0) && !uma) {
            uma = true;
            // The second piece leaves, a new one joins, and a nested clear runs.
            d.retirar({pecas.at(1)});
            d.registrar({nova});
            d.notificar();
            d.limpar();
        }
    };
    d.limpar();
    // The nested clear walked the live list (0, 2, 3, nova, each once); the outer one skipped
    // the piece that left and did not visit the one that joined.
    EXPECT_FALSE(visitadas.contains(pecas.at(1)));
    EXPECT_EQ(visitadas.count(nova), 1);
    EXPECT_EQ(visitadas.count(pecas.at(2)), 2);
    EXPECT_EQ(mudou.count(), 0);
    QApplication::processEvents();
    EXPECT_EQ(mudou.count(), 1);
    EXPECT_EQ(d.inicio(), -1);
    EXPECT_EQ(contador("limpezas_iniciadas"), 2);
    EXPECT_EQ(contador("limpezas_concluidas"), 2);
    EXPECT_EQ(contador("limpezas_em_andamento"), 0);
    EXPECT_EQ(contador("filhos_ultimo_fim"), 4);
}

TEST_F(SelecaoTeste, AFailingClearIsCountedAndPropagates) {
    QWidget janela;
    auto* p = new QWidget(&janela);
    DelegadoDeSelecaoSeguro d;
    d.registrar({p});
    QSignalSpy mudou(&d, &DelegadoDeSelecaoSeguro::mudou);
    d.aoLimparPeca = [&](QWidget*) {
        d.notificar();
        throw std::runtime_error("concurrent modification");
    };
    EXPECT_THROW(d.limpar(), std::runtime_error);
    EXPECT_EQ(contador("limpezas_com_falha"), 1);
    EXPECT_EQ(contador("limpezas_em_andamento"), 0);
    // The held-back notice still arrives once.
    QApplication::processEvents();
    EXPECT_EQ(mudou.count(), 1);
}

TEST_F(SelecaoTeste, CountersStayInRangeAndDisposingTwiceCountsOnce) {
    {
        DelegadoDeSelecaoSeguro a;
        DelegadoDeSelecaoSeguro b;
        EXPECT_EQ(contador("delegados_ativos"), 2);
        a.descartar();
        a.descartar();
        EXPECT_EQ(contador("delegados_ativos"), 1);
    }
    EXPECT_EQ(contador("delegados_ativos"), 0);
    DiagnosticoDeSelecao::fechouDelegado();
    EXPECT_EQ(contador("delegados_ativos"), 0);
    for (int i = 0; i < 3; ++i)
        DiagnosticoDeSelecao::terminouLimpeza(2'000'000, true);
    EXPECT_EQ(contador("filhos_ultimo_fim"), 1'000'000);
    EXPECT_EQ(contador("limpezas_em_andamento"), 0);
    // A disposed container never tells its listeners again.
    DelegadoDeSelecaoSeguro c;
    QSignalSpy mudou(&c, &DelegadoDeSelecaoSeguro::mudou);
    c.aoLimparPeca = [&c](QWidget*) { c.notificar(); };
    QWidget w;
    c.registrar({&w});
    mudou.clear();
    c.limpar();
    c.descartar();
    QApplication::processEvents();
    EXPECT_EQ(mudou.count(), 0);
}

TEST_F(SelecaoTeste, ADragSelectsAcrossPiecesAndCopiesThemInOrder) {
    QWidget janela;
    auto* area = new QWidget(&janela);
    auto* coluna = new QVBoxLayout(area);
    TextoRico* a = texto(u"Primeiro parágrafo"_s, area);
    TextoRico* b = texto(u"Segundo parágrafo"_s, area);
    auto* codigo = new BlocoDeCodigo(u"foo"_s, u"int x;"_s, false, area);
    TextoRico* c = texto(u"Último parágrafo"_s, area);
    coluna->addWidget(a);
    coluna->addWidget(b);
    coluna->addWidget(codigo);
    coluna->addWidget(c);
    (new QVBoxLayout(&janela))->addWidget(area);
    janela.resize(400, 400);
    janela.show();
    QApplication::processEvents();
    SelecaoSegura selecao(area);
    QApplication::processEvents();
    // The code block counts as one nested piece.
    ASSERT_EQ(selecao.delegado()->pecas().size(), 4);
    EXPECT_TRUE(EscopoDeSelecaoSegura::de(selecao.delegado()->pecas().at(2)));

    // From the middle of the first piece to the start of the last.
    const QPoint inicio(12, a->height() / 2);
    QTest::mousePress(a, Qt::LeftButton, {}, inicio);
    QMouseEvent mover(QEvent::MouseMove, QPointF(inicio), QPointF(c->mapToGlobal(QPoint(1, c->height() / 2))),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(a, &mover);
    QTest::mouseRelease(a, Qt::LeftButton, {}, inicio);
    EXPECT_TRUE(b->temSelecao());
    EXPECT_TRUE(codigo->texto()->temSelecao());
    const QString tudo = selecao.textoSelecionado();
    EXPECT_TRUE(tudo.contains(u"parágrafo\nSegundo parágrafo\nint x;"_s)) << tudo.toStdString();
    a->setFocus();
    QTest::keySequence(a, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), tudo);
    // A new press clears every piece first.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(a->temSelecao());
    EXPECT_FALSE(codigo->texto()->temSelecao());
}

TEST_F(SelecaoTeste, TextsThatJoinALongAnswerAreTakenAloneAndSelectWithTheOthers) {
    QWidget janela;
    auto* area = new QWidget(&janela);
    auto* coluna = new QVBoxLayout(area);
    coluna->setSpacing(0);
    // Pieces sit a few levels down, as an answer's runs do.
    const auto bloco = [&](const QString& t) {
        auto* caixa = new QWidget(area);
        auto* dentro = new QVBoxLayout(caixa);
        dentro->setContentsMargins(0, 0, 0, 0);
        dentro->addWidget(texto(t, caixa));
        coluna->addWidget(caixa);
        return caixa;
    };
    QList<QWidget*> caixas;
    for (int i = 0; i < 200; ++i)
        caixas.append(bloco(u"parágrafo "_s + QString::number(i)));
    (new QVBoxLayout(&janela))->addWidget(area);
    janela.resize(400, 600);
    janela.show();
    QApplication::processEvents();
    SelecaoSegura selecao(area);
    QApplication::processEvents();
    ASSERT_EQ(selecao.delegado()->pecas().size(), 200);
    const int antes = selecao.textosExaminados();

    // A new block at the end, and a new text inside the first block, above its text.
    QWidget* ultimo = bloco(u"último"_s);
    TextoRico* novo = texto(u"acima"_s, caixas.first());
    static_cast<QVBoxLayout*>(caixas.first()->layout())->insertWidget(0, novo);
    QApplication::processEvents();
    QApplication::processEvents();
    // Taken before they were shown, they go in screen order once a frame passes.
    relogio::RelogioManual::atual()->avancar(16);
    // The known texts are not looked at again: a few looks, not two hundred.
    EXPECT_LT(selecao.textosExaminados() - antes, 10);
    const QList<QWidget*> pecas = selecao.delegado()->pecas();
    ASSERT_EQ(pecas.size(), 202);
    EXPECT_EQ(pecas.first(), novo);
    EXPECT_EQ(pecas.last(), ultimo->findChild<TextoRico*>());

    // A drag from the new text at the top to the new block at the bottom takes all of them.
    auto* fim = ultimo->findChild<TextoRico*>();
    ASSERT_TRUE(selecao.arrastar(novo, QPoint(0, novo->height() / 2), fim->mapToGlobal(QPoint(fim->width() - 1, fim->height() / 2))));
    const QString tudo = selecao.textoSelecionado();
    EXPECT_TRUE(tudo.startsWith(u"acima\nparágrafo 0\nparágrafo 1\n"_s)) << tudo.toStdString();
    EXPECT_TRUE(tudo.endsWith(u"parágrafo 199\núltimo"_s)) << tudo.toStdString();

    // A block taken off the screen leaves the selection at once, and the list once destroyed.
    componentes::tirarDaTela(caixas.at(5));
    EXPECT_FALSE(selecao.textoSelecionado().contains(u"parágrafo 5\n"_s));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(selecao.delegado()->pecas().size(), 201);
}

} // namespace
