/*
 * Checks how the record of a task's run becomes what a message shows: summary lines, evidence
 * lines, criterion states and tone colours. The records are written as JSON and go through
 * registro, so the parser runs ahead of the functions under test. Expected lines are exact
 * Portuguese texts paired with a tone and compared in order, so rewording or reordering a line
 * fails here. The colour test depends on shared state: it applies the light theme before reading
 * its colours.
 */
#include "ui/mensagem/execucao_visual.h"

#include "ui/base/tema.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace ev = execucao_visual;

namespace {

// The parse result is dereferenced at once, so the JSON passed in has to be a readable record.
ExecucaoDaTarefa registro(const char* json) {
    return *ExecucaoDaTarefa::fromJson(QString::fromUtf8(json));
}

// Actions made here differ only in their outcome, so passing true and then false varies nothing
// else.
AcaoDaIa acao(bool ok) {
    AcaoDaIa::Campos c;
    c.ferramenta = u"escrever_arquivo"_s;
    c.ok = ok;
    return AcaoDaIa(c);
}

TEST(ExecucaoVisual, TheProofReadsInItsOrder) {
    const auto r = registro(R"({"comprovante":{"estado":"concluida","tipo":"alteracao_codigo",
        "persistencia_confirmada":true,"acoes_confirmadas":1,"arquivos_persistidos":["a.dart","b.dart"],
        "verificacoes":[],"falhas":[],"pendencias":[]}})");
    // The empty verificacoes list brings the fourth line, in the attention tone. Counts choose the
    // wording: 1 gives "ação confirmada", while two files give the plural followed by their names.
    EXPECT_EQ(ev::itensDoResumoVerificavel(r),
              (QList<LinhaVisual>{
                  {u"Persistência confirmada"_s, TomDaLinha::sucesso},
                  {u"1 ação confirmada"_s, TomDaLinha::sucesso},
                  {u"2 arquivos persistidos: a.dart, b.dart"_s, TomDaLinha::sucesso},
                  {u"Nenhuma verificação aprovada depois da última alteração"_s, TomDaLinha::atencao}}));
    // Handed over: no missing-verification line, and it ends recoverable.
    const auto t = registro(R"({"comprovante":{"estado":"transferida","tipo":"alteracao_codigo",
        "acoes_confirmadas":3,"verificacoes":["flutter test"],"falhas":["Sem rede"]}})");
    // persistencia_confirmada is absent from this JSON and reads as not confirmed, in the failure
    // tone. The text in falhas passes through unchanged.
    EXPECT_EQ(ev::itensDoResumoVerificavel(t),
              (QList<LinhaVisual>{{u"Persistência não confirmada"_s, TomDaLinha::falha},
                                  {u"3 ações confirmadas"_s, TomDaLinha::sucesso},
                                  {u"Verificado · flutter test"_s, TomDaLinha::sucesso},
                                  {u"Sem rede"_s, TomDaLinha::falha},
                                  {u"Handoff recuperável"_s, TomDaLinha::neutro}}));
    // A record with a stage but no comprovante gives an empty list, not a "not confirmed" line.
    EXPECT_TRUE(ev::itensDoResumoVerificavel(registro(R"({"etapa":"executando"})")).isEmpty());
}

TEST(ExecucaoVisual, EvidenceLinesByTheirPrefix) {
    // Code 0 is a success; -9 and "desconhecido" are failures. The final full stop is optional and
    // outer spaces are dropped. After "OK ·" the word behind the colon outranks the prefix:
    // "build: falhou" is a failure and "build: parada" is neutral.
    const QList<std::pair<QString, LinhaVisual>> casos = {
        {u"Tarefa x terminou com código 0."_s, {u"Processo x terminou bem"_s, TomDaLinha::sucesso}},
        {u"  Tarefa x terminou com código 0  "_s, {u"Processo x terminou bem"_s, TomDaLinha::sucesso}},
        {u"Tarefa t-1 terminou com código desconhecido."_s,
         {u"Processo t-1 terminou com erro (saída desconhecido)"_s, TomDaLinha::falha}},
        {u"Tarefa x terminou com código -9"_s,
         {u"Processo x terminou com erro (saída -9)"_s, TomDaLinha::falha}},
        {u"OK · build: falhou"_s, {u"build — falhou"_s, TomDaLinha::falha}},
        {u"OK · build: parada"_s, {u"build — parada"_s, TomDaLinha::neutro}},
        {u"OK · testes passaram"_s, {u"testes passaram"_s, TomDaLinha::sucesso}},
        {u"FALHA · lint quebrou "_s, {u"lint quebrou"_s, TomDaLinha::falha}},
        {u"  qualquer coisa  "_s, {u"qualquer coisa"_s, TomDaLinha::neutro}},
    };
    for (const auto& [linha, esperado] : casos)
        EXPECT_EQ(ev::lerEvidencia(linha), esperado) << linha.toStdString();
}

TEST(ExecucaoVisual, CriteriaFollowTheProofTheActionsAndTheStage) {
    // The expected lists below follow the order of these five criteria. The fifth gets the same
    // state as the first in each of them.
    const char* criterios = R"("criterios":["Atender ao pedido: x","Executar a ação pedida",
        "Proteger os arquivos","Verificar o resultado","Outra coisa"])";
    const auto estados = [](const QList<EstadoDeCriterio>& l) {
        QList<EstadoDoCriterio> e;
        for (const EstadoDeCriterio& c : l)
            e << c.estado;
        return e;
    };
    using E = EstadoDoCriterio;
    // A valid proof fulfils everything but verification without any check.
    const auto valida = registro((std::string(R"({"etapa":"executando",)") + criterios +
                                  R"(,"comprovante":{"estado":"concluida","tipo":"alteracao_codigo",
        "persistencia_confirmada":true,"acoes_confirmadas":1,"arquivos_persistidos":["a"]}})")
                                     .c_str());
    // No action is passed, so the second criterion is fulfilled by the proof alone.
    const QList<EstadoDeCriterio> v = ev::estadoDosCriterios(valida, {});
    EXPECT_EQ(estados(v), (QList<E>{E::cumprido, E::cumprido, E::cumprido, E::naoVerificado, E::cumprido}));
    EXPECT_EQ(v.first().texto, u"Atender ao pedido: x"_s);

    // Without a proof, one successful action fulfils "executar"; a checkpoint protects.
    const auto semProva = registro((std::string(R"({"etapa":"executando",)") + criterios +
                                    R"(,"checkpoint":{"id":"k","arquivos":[{"caminho":"a"}]},
        "evidencias":["OK · flutter test"]})")
                                       .c_str());
    // The same record is read with an action that worked and then with one that failed, and only
    // the second criterion changes. The fourth is met by the "OK ·" evidence line, without any
    // proof.
    EXPECT_EQ(estados(ev::estadoDosCriterios(semProva, {acao(true)})),
              (QList<E>{E::naoVerificado, E::cumprido, E::cumprido, E::cumprido, E::naoVerificado}));
    EXPECT_EQ(estados(ev::estadoDosCriterios(semProva, {acao(false)})),
              (QList<E>{E::naoVerificado, E::naoVerificado, E::cumprido, E::cumprido, E::naoVerificado}));

    // A cancelled run with a diary entry done and a pending failure.
    const auto cancelada = registro((std::string(R"({"etapa":"cancelada",)") + criterios +
                                     R"(,"diario":[{"estado":"concluida"}],
        "pendencias":["A etapa 2 falhou","As mudanças ainda não foram verificadas"]})")
                                        .c_str());
    // The first and last criteria end as naoCumprido, where the running record without a proof
    // left them naoVerificado. The finished diary entry fulfils the second although no action is
    // passed, and the third stays naoVerificado with no checkpoint in the record.
    EXPECT_EQ(estados(ev::estadoDosCriterios(cancelada, {})),
              (QList<E>{E::naoCumprido, E::cumprido, E::naoVerificado, E::naoCumprido, E::naoCumprido}));
}

TEST(ExecucaoVisual, ToneColours) {
    // The theme is shared by the whole process, so it is set before its colours are read.
    tema::aplicar(tema::Modo::claro, 1.0);
    const tema::Cores& c = tema::atual().cores();
    EXPECT_EQ(ev::corDoTom(TomDaLinha::sucesso, c), QColor::fromRgba(0xFF328465));
    EXPECT_EQ(ev::corDoTom(TomDaLinha::atencao, c), QColor::fromRgba(0xFFB45309));
    EXPECT_EQ(ev::corDoTom(TomDaLinha::falha, c), c.erro);
    EXPECT_EQ(ev::corDoTom(TomDaLinha::neutro, c), c.naSuperficieVariante);
    // The change is made on a copy, so the applied theme keeps its colours. A default QColor is
    // invalid, which is what sends the neutral tone to naSuperficie.
    tema::Cores semVariante = c;
    semVariante.naSuperficieVariante = QColor();
    EXPECT_EQ(ev::corDoTom(TomDaLinha::neutro, semVariante), c.naSuperficie);
}

} // namespace
