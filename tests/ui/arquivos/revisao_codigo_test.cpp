// The review dialog over a real window: real file reviews of a turn's checkpoint on disk,
// the file list and its filter, one action at a time, refusing everything only after the
// question, and failures shown where they belong.

#include "ui/arquivos/revisao_codigo.h"

#include "apoio/captura.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/sinal_de_fim.h"
#include "ui/base/tema.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/navegacao/largura.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void girar() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QByteArray linhas(std::initializer_list<const char*> l) {
    QByteArray r;
    for (const char* x : l)
        r += QByteArray(x) + '\n';
    return r;
}

class DialogoDeRevisaoTeste : public ::testing::Test {
protected:
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        // A turn that edited two files, created one and removed another.
        mudar(u"src/app.txt"_s,
              linhas({"um", "dois", "tres", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez", "onze",
                      "doze"}),
              linhas({"um", "DOIS", "tres", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez", "onze",
                      "DOZE", "treze"}));
        mudar(u"docs/guia.md"_s, "# Guia\nantigo\n", "# Guia\nnovo texto\n");
        mudar(u"novo.txt"_s, std::nullopt, "criado\n");
        mudar(u"velho.txt"_s, "sai\n", std::nullopt);
        janela = std::make_unique<QWidget>();
        janela->resize(1000, 700);
        janela->show();
        girar();
    }
    void TearDown() override {
        DialogoDeRevisao::perguntarRecusa() = padrao;
        if (auto* p = painel()) p->fechar();
        AvisoNoTopo::esconderAvisos();
        girar();
        janela.reset();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void mudar(const QString& nome, std::optional<QByteArray> antes, std::optional<QByteArray> depois) {
        const QString caminho = raiz + u'/' + nome;
        if (antes) apoio::escreverArquivo(caminho, *antes);
        checkpoint =
            Checkpoints::guardarAntes(checkpoint.id.isEmpty() ? std::nullopt : std::optional(checkpoint),
                                      antes.value_or(""), caminho, antes.has_value(), u"turno-dialogo"_s);
        if (depois) {
            apoio::escreverArquivo(caminho, *depois);
            Checkpoints::guardarDepois(checkpoint, caminho, *depois);
        } else {
            QFile::remove(caminho);
            Checkpoints::guardarAusenciaDepois(checkpoint, caminho);
        }
    }
    QString caminho(const QString& nome) const { return raiz + u'/' + nome; }
    // Operations on the real checkpoint; every call is recorded.
    OperacoesDaRevisao operacoes(bool todas = true) {
        OperacoesDaRevisao op;
        op.carregarArquivo = [this](QString c) -> QCoro::Task<ArquivoParaRevisao> {
            co_return co_await RevisaoDoCheckpoint::revisar(AcessoAosArquivos::local(), *checkpoint.arquivo(c));
        };
        op.aceitarArquivo = [this](QString c) -> QCoro::Task<> {
            chamadas << u"aceitar "_s + c;
            co_await RevisaoDoCheckpoint::aceitar(AcessoAosArquivos::local(), *checkpoint.arquivo(c));
        };
        op.desfazerArquivo = [this](QString c) -> QCoro::Task<> {
            chamadas << u"desfazer "_s + c;
            Checkpoints::restaurar(checkpoint, QStringList{c});
            co_return;
        };
        op.desfazerHunk = [this](QString c, int h) -> QCoro::Task<> {
            chamadas << u"desfazer-trecho "_s + c + u' ' + QString::number(h);
            const ResultadoDeRestauracao r = co_await RevisaoDoCheckpoint::restaurarHunk(
                AcessoAosArquivos::local(), checkpoint, *checkpoint.arquivo(c), h);
            if (!r.concluiu()) throw ErroDeEstado((r.conflitos + r.erros).join(u'\n'));
        };
        if (!todas) return op;
        op.aceitarHunk = [this](QString c, int h) -> QCoro::Task<> {
            chamadas << u"aceitar-trecho "_s + c + u' ' + QString::number(h);
            co_await RevisaoDoCheckpoint::aceitarHunk(AcessoAosArquivos::local(), *checkpoint.arquivo(c), h);
        };
        op.aceitarTodos = [this]() -> QCoro::Task<> {
            chamadas << u"aceitar-tudo"_s;
            if (portao) co_await portao->aguardar();
            if (falharTudo) throw ErroDeEstado(u"O lote falhou."_s);
        };
        op.desfazerTurno = [this]() -> QCoro::Task<> {
            chamadas << u"recusar-tudo"_s;
            co_return;
        };
        op.pastaGit = [this]() -> QCoro::Task<std::optional<QString>> {
            // A copy: GCC 12 moves a member named in co_return (see core/base/gcc12.h).
            std::optional<QString> pasta = raiz;
            co_return pasta;
        };
        op.contextoGit = []() -> QCoro::Task<std::optional<QString>> {
            co_return u"## main\n M src/app.txt"_s;
        };
        return op;
    }
    void abrir(OperacoesDaRevisao op) {
        QList<ArquivoDoCheckpoint> arquivos;
        for (const ArquivoDoCheckpoint& a : checkpoint.arquivos)
            arquivos << a;
        AcaoDaIa::Campos acao;
        acao.ferramenta = u"editar_arquivo"_s;
        acao.rotulo = u"Editou src/app.txt"_s;
        acao.detalhe = caminho(u"src/app.txt"_s);
        tarefa = revisao_codigo::mostrarRevisaoDeCodigo(janela.get(), arquivos, {AcaoDaIa(acao)},
                                                        std::nullopt, std::move(op));
        girar();
        ASSERT_TRUE(dialogo());
        ASSERT_TRUE(apoio::girarAte([&] { return !visiveis<QFrame>(u"trecho-1"_s).isEmpty(); }));
    }
    largura::Painel* painel() const { return janela ? largura::painelAberto(janela.get()) : nullptr; }
    DialogoDeRevisao* dialogo() const {
        return painel() ? painel()->findChild<DialogoDeRevisao*>() : nullptr;
    }
    // The widgets of that name on screen (a replaced file view is hidden until it is deleted).
    template <typename T> QList<T*> visiveis(const QString& nome) const {
        QList<T*> r;
        if (dialogo())
            for (T* w : dialogo()->findChildren<T*>(nome))
                if (w->isVisibleTo(dialogo())) r << w;
        return r;
    }
    template <typename T> T* achar(const QString& nome) const {
        const QList<T*> r = visiveis<T>(nome);
        return r.isEmpty() ? nullptr : r.first();
    }
    QStringList linhasDaLista() const {
        QStringList r;
        if (auto* l = achar<QListWidget>(u"lista-de-arquivos"_s))
            for (int i = 0; i < l->count(); ++i)
                r << l->item(i)->data(Qt::UserRole).toString();
        return r;
    }

    const std::function<QCoro::Task<bool>(QWidget*)> padrao = DialogoDeRevisao::perguntarRecusa();
    QTemporaryDir pasta;
    QString raiz;
    CheckpointDoTurno checkpoint;
    QStringList chamadas;
    std::shared_ptr<SinalDeFim> portao;
    bool falharTudo = false;
    std::unique_ptr<QWidget> janela;
    std::optional<QCoro::Task<>> tarefa;
};

} // namespace

TEST(RevisaoCodigoRegras, NamesAndWidths) {
    const struct {
        QString caminho, base, pasta;
    } casos[] = {
        {u"docs\\ui\\tela.md"_s, u"tela.md"_s, u"docs\\ui\\"_s},
        {u"src/app.txt"_s, u"app.txt"_s, u"src/"_s},
        {u"a.txt"_s, u"a.txt"_s, u"a.txt"_s},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(revisao_codigo::_base(c.caminho), c.base);
        EXPECT_EQ(revisao_codigo::_pasta(c.caminho), c.pasta);
    }
    EXPECT_EQ(revisao_codigo::larguraDoDialogo(700), 700);
    EXPECT_EQ(revisao_codigo::larguraDoDialogo(1000), 900);
    EXPECT_EQ(revisao_codigo::larguraDoDialogo(2000), 1320);
    // Created by the turn and removed again: still a new file.
    ArquivoDoCheckpoint a;
    a.existia = false;
    a.hashDepois = u"-"_s;
    EXPECT_EQ(revisao_codigo::_tipoDoArquivo(a), u"novo"_s);
    a.existia = true;
    EXPECT_EQ(revisao_codigo::_tipoDoArquivo(a), u"removido"_s);
}

TEST_F(DialogoDeRevisaoTeste, ListsFilesFiltersAndUndoesOneHunkOnDisk) {
    abrir(operacoes());
    EXPECT_EQ(achar<QLabel>(u"subtitulo-da-revisao"_s)->text(),
              u"Pro · 4 arquivos protegidos pelo checkpoint"_s);
    EXPECT_EQ(linhasDaLista().size(), 4);
    EXPECT_EQ(dialogo()->selecionado(), caminho(u"src/app.txt"_s));
    // Outside text (paths, diff lines) is never markup.
    for (QLabel* l : dialogo()->findChildren<QLabel*>())
        EXPECT_TRUE(l->textFormat() == Qt::PlainText || l->text().isEmpty()) << l->text().toStdString();
    apoio::salvarCaptura(painel()->moldura(), u"revisao_codigo_claro"_s);

    dialogo()->definirFiltro(u"SRC/"_s);
    EXPECT_EQ(linhasDaLista(), QStringList{caminho(u"src/app.txt"_s)});
    dialogo()->definirFiltro(QString());

    // Undo the second hunk (DOZE/treze): the file on disk loses exactly that change.
    QList<QPushButton*> desfazer = visiveis<QPushButton>(u"desfazer-trecho"_s);
    ASSERT_EQ(desfazer.size(), 2);
    const int rodada = dialogo()->rodada();
    QTest::mouseClick(desfazer[1], Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return dialogo()->rodada() == rodada + 1; }));
    QFile f(caminho(u"src/app.txt"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), linhas({"um", "DOIS", "tres", "quatro", "cinco", "seis", "sete", "oito", "nove",
                                   "dez", "onze", "doze"}));
    ASSERT_TRUE(apoio::girarAte([&] { return visiveis<QPushButton>(u"desfazer-trecho"_s).size() == 1; }));

    // A failed hunk undo is said in the file view; the dialog stays open and usable.
    apoio::escreverArquivo(caminho(u"src/app.txt"_s), "à mão\n");
    QTest::mouseClick(visiveis<QPushButton>(u"desfazer-trecho"_s)[0], Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] {
        auto* falha = achar<QLabel>(u"falha-da-revisao"_s);
        return falha && falha->isVisible() && falha->text() == caminho(u"src/app.txt"_s);
    }));
    EXPECT_FALSE(dialogo()->ocupado());

    // Another file chosen in the list.
    auto* lista = achar<QListWidget>(u"lista-de-arquivos"_s);
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualItemRect(lista->item(1)).center());
    girar();
    EXPECT_EQ(dialogo()->selecionado(), caminho(u"docs/guia.md"_s));
}

TEST_F(DialogoDeRevisaoTeste, OneWholeSetActionAtATimeAndRefusingAllAsksFirst) {
    portao = std::make_shared<SinalDeFim>();
    falharTudo = true;
    abrir(operacoes());
    QTest::mouseClick(achar<QPushButton>(u"aceitar-tudo"_s), Qt::LeftButton);
    girar();
    EXPECT_TRUE(dialogo()->ocupado());
    EXPECT_FALSE(achar<QPushButton>(u"aceitar-tudo"_s)->isEnabled());
    // Escape does not close the dialog while an action runs.
    QTest::keyClick(dialogo(), Qt::Key_Escape);
    girar();
    ASSERT_TRUE(dialogo());
    const int rodada = dialogo()->rodada();
    assincrono::soltar(dialogo()->_agir(operacoes().aceitarTodos), u"[teste] "_s); // dropped
    portao->completar();
    ASSERT_TRUE(apoio::girarAte([&] { return !dialogo()->ocupado(); }));
    EXPECT_EQ(chamadas.count(u"aceitar-tudo"_s), 1);
    EXPECT_EQ(dialogo()->rodada(), rodada + 1);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"O lote falhou."_s));

    // "Cancelar" changes nothing; "Recusar tudo" undoes the turn.
    bool resposta = false;
    DialogoDeRevisao::perguntarRecusa() = [&resposta](QWidget*) -> QCoro::Task<bool> { co_return resposta; };
    QTest::mouseClick(achar<QPushButton>(u"recusar-tudo"_s), Qt::LeftButton);
    girar();
    EXPECT_FALSE(chamadas.contains(u"recusar-tudo"_s));
    EXPECT_EQ(dialogo()->rodada(), rodada + 1);
    resposta = true;
    QTest::mouseClick(achar<QPushButton>(u"recusar-tudo"_s), Qt::LeftButton);
    ASSERT_TRUE(
        apoio::girarAte([&] { return chamadas.contains(u"recusar-tudo"_s) && !dialogo()->ocupado(); }));
    EXPECT_EQ(dialogo()->rodada(), rodada + 2);
    // Idle, Escape closes it and the caller's wait ends.
    QTest::keyClick(dialogo(), Qt::Key_Escape);
    ASSERT_TRUE(apoio::girarAte([&] { return !dialogo() && tarefa->isReady(); }));
}

TEST_F(DialogoDeRevisaoTeste, OptionalOperationsAndTheNarrowWindow) {
    OperacoesDaRevisao op = operacoes(false);
    abrir(op);
    EXPECT_FALSE(achar<QPushButton>(u"aceitar-tudo"_s));
    EXPECT_FALSE(achar<QPushButton>(u"recusar-tudo"_s));
    EXPECT_TRUE(visiveis<QPushButton>(u"aceitar-trecho"_s).isEmpty());
    painel()->fechar();
    girar();

    op.desfazerTurno = [this]() -> QCoro::Task<> {
        chamadas << u"recusar-tudo"_s;
        co_return;
    };
    janela->resize(700, 640);
    girar();
    abrir(op);
    EXPECT_FALSE(achar<QPushButton>(u"aceitar-tudo"_s));
    EXPECT_TRUE(achar<QPushButton>(u"recusar-tudo"_s));
    EXPECT_GE(painel()->moldura()->width(), 600);
    EXPECT_LE(painel()->moldura()->width(), 700);
    EXPECT_FALSE(achar<QListWidget>(u"lista-de-arquivos"_s));
    EXPECT_TRUE(achar<QWidget>(u"escolha-do-arquivo"_s));
    apoio::salvarCaptura(painel()->moldura(), u"revisao_codigo_estreito_claro"_s);
}

TEST_F(DialogoDeRevisaoTeste, DarkTheme) {
    tema::aplicar(tema::Modo::escuro, 1.0);
    abrir(operacoes());
    apoio::salvarCaptura(painel()->moldura(), u"revisao_codigo_escuro"_s);
    auto* abas = achar<QTabWidget>(u"abas-da-revisao"_s);
    ASSERT_TRUE(abas);
    abas->setCurrentIndex(2);
    ASSERT_TRUE(apoio::girarAte([&] {
        auto* git = achar<QLabel>(u"resumo-git"_s);
        return git && git->text().startsWith(u"## main"_s);
    }));
    EXPECT_EQ(achar<QLabel>(u"resumo-pasta"_s)->text(), raiz);
    apoio::salvarCaptura(painel()->moldura(), u"revisao_codigo_resumo_escuro"_s);
}
