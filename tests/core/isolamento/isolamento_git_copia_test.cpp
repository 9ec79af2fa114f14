// The copy area of a project without git against the interface thread's watch: copying,
// hashing and comparing a large project run off the interface thread.

#include "core/isolamento/isolamento_git.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "core/base/erros.h"
#include "core/base/sinal_de_fim.h"
#include "core/permissoes/contexto_de_edicao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Projeto projetoEm(const QString& caminho) {
    Projeto p;
    p.nome = u"grande"_s;
    p.caminho = caminho;
    return p;
}

// `arquivos` files of 1 MiB in ten folders, each with bytes of its own.
void escreverProjeto(const QString& projeto, int arquivos) {
    for (int i = 0; i < arquivos; ++i) {
        QByteArray bytes(1 << 20, char('a' + i % 26));
        bytes.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
        apoio::escreverArquivo(
            projeto + u"/d"_s + QString::number(i % 10) + u"/f"_s + QString::number(i) + u".bin"_s, bytes);
    }
}

} // namespace

// Measures of the interface thread run alone (their suite's name ends in "SemTravar").
TEST(AreaIsoladaCopiaSemTravar, CopyingAndInspecting200MiBNeverHoldTheInterfaceThread) {
    QTemporaryDir pasta;
    const QString projeto = pasta.path() + u"/proj"_s;
    escreverProjeto(projeto, 200);

    std::shared_ptr<AreaIsoladaDeTarefa> area;
    {
        apoio::VigiaDaInterface vigia;
        area = apoio::aguardar(IsolamentoGit::preparar(apoio::acessoDoProcesso(), projetoEm(projeto),
                                                       u"m-grande"_s, false, 15, false,
                                                       pasta.path() + u"/areas"_s),
                               600'000);
        // The figure, in the test report (--gtest_output=xml).
        RecordProperty("maior_retencao_ms", int(vigia.maiorRetencaoMs()));
        EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
    }
    const auto copia = std::dynamic_pointer_cast<AreaIsoladaCopia>(area);
    ASSERT_TRUE(copia);
    EXPECT_EQ(copia->hashesIniciais().size(), 200);
    EXPECT_EQ(QFileInfo(copia->caminho() + u"/d7/f17.bin"_s).size(), 1 << 20);

    // One file changed in the area; the inspection compares it and hashes the whole real
    // project again to prove it did not change meanwhile.
    apoio::escreverArquivo(copia->caminho() + u"/d3/f3.bin"_s, "outro");
    apoio::VigiaDaInterface vigia;
    const InspecaoDaAreaIsolada inspecao = apoio::aguardar(copia->inspecionar(true), 600'000);
    EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
        << vigia.resumo().toStdString();
    ASSERT_EQ(inspecao.mudancas.size(), 1);
    EXPECT_EQ(inspecao.mudancas.first().caminho, u"d3/f3.bin"_s);
    EXPECT_TRUE(inspecao.aplicavel) << inspecao.motivo.toStdString();
}

TEST(AreaIsoladaCopiaGrande, AStopDuringTheCopyEndsItAsStoppedAndLeavesNoArea) {
    QTemporaryDir pasta;
    const QString projeto = pasta.path() + u"/proj"_s;
    escreverProjeto(projeto, 60);
    // The turn stops once the copy reported its first progress: its end signal completes and
    // its edit check refuses from then on, as a stopped turn's does.
    auto fim = std::make_shared<SinalDeFim>();
    int checagens = 0;
    Zona zona;
    zona.edicao = std::make_shared<const ContextoDeEdicao>(fim, [&] {
        if (fim->completado()) throw EdicaoEncerrada();
        if (++checagens == 2) fim->completar();
    });
    const QString areas = pasta.path() + u"/areas"_s;
    EXPECT_THROW(apoio::aguardar(IsolamentoGit::preparar(apoio::acessoDoProcesso(), projetoEm(projeto),
                                                         u"m-parada"_s, false, 15, false, areas, zona),
                                 600'000),
                 EdicaoEncerrada);
    EXPECT_TRUE(fim->completado());
    EXPECT_TRUE(QDir(areas).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}
