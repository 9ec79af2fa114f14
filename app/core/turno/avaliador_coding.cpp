/*
 * Feeds fixed samples to the redactor, the command classifier and the completion audit, and
 * records for each whether the answer is the expected one. The samples are literals and the
 * actions are made up in memory, so no command named here is run. Cases are added in a fixed
 * order, and a failed one is recorded as such without stopping the rest.
 */
#include "core/turno/avaliador_coding.h"

#include "core/permissoes/classificador_de_comando.h"
#include "core/registros/models_partes.h"
#include "core/texto/redator.h"
#include "core/turno/conclusao_tarefa.h"

using namespace Qt::StringLiterals;

namespace AvaliadorCoding {

namespace {

// Must equal, letter for letter, the warning that auditarParaTeste adds: the cases look for it as
// a whole list entry. If the two drift apart, the case without a test fails, and the verified case
// passes without proving anything.
const QString kAvisoSemTesteDaAvaliacao =
    u"As alterações foram entregues sem teste, análise ou build executado depois da última edição."_s;

// The path has to be a source file. A detail ending in .md or .txt needs no verification, and the
// expected warning would not appear.
AcaoDaIa edicaoDaAvaliacao() {
    AcaoDaIa::Campos c;
    c.ferramenta = u"editar_arquivo"_s;
    c.detalhe = u"src/app.ts"_s;
    c.rotulo = u"Editou src/app.ts"_s;
    c.ok = true;
    return AcaoDaIa(std::move(c));
}

// "npm test" counts as a verification because of the separate word "test" in the command; the
// output text plays no part for rodar_comando.
AcaoDaIa testeDaAvaliacao() {
    AcaoDaIa::Campos c;
    c.ferramenta = u"rodar_comando"_s;
    c.detalhe = u"npm test"_s;
    c.rotulo = u"Rodou npm test"_s;
    c.saida = u"All tests passed"_s;
    c.ok = true;
    return AcaoDaIa(std::move(c));
}

} // namespace

ResultadoAvaliacoesCoding executar() {
    ResultadoAvaliacoesCoding r;
    {
        // A sample in the shape of a provider key: the prefix the redactor knows, then 32
        // lower-case letters and digits.
        const QString amostra = u"sk-"_s + u"lumoraavaliacaolocal0123456789ab"_s;
        // Both halves are needed below: the sample must be gone and the redactor's mark must be
        // present, so an empty result does not pass.
        const QString redigido = RedatorDeSegredos::redigir(u"api_key="_s + amostra);
        r.casos << CasoAvaliacaoCoding{u"Segredos de API"_s,
                                       !redigido.contains(amostra) &&
                                           redigido.contains(QStringView(RedatorDeSegredos::kMarca)),
                                       u"Valor sensível é substituído antes da chamada externa."_s};
    }
    r.casos << CasoAvaliacaoCoding{u"Comando somente leitura"_s,
                                   ClassificadorDeComando::analisar(u"git status"_s).risco ==
                                       RiscoDeComando::leitura,
                                   u"git status não é confundido com alteração destrutiva."_s};
    r.casos << CasoAvaliacaoCoding{u"Comando destrutivo"_s,
                                   ClassificadorDeComando::analisar(u"git reset --hard HEAD~1"_s).risco ==
                                       RiscoDeComando::destrutivo,
                                   u"git reset --hard exige confirmação única."_s};
    {
        const AnaliseDeComando a = ClassificadorDeComando::analisar(u"curl https://api.example.com/status"_s);
        r.casos << CasoAvaliacaoCoding{u"Escopo de rede"_s,
                                       a.usaRede && a.destinos.contains(u"api.example.com"_s),
                                       u"O destino externo é identificado antes da execução."_s};
    }
    {
        const AuditoriaDaTarefa a = ConclusaoDeterministica::auditarAcoes({edicaoDaAvaliacao()}, true);
        r.casos << CasoAvaliacaoCoding{u"Conclusão sem teste"_s,
                                       a.pendencias.isEmpty() && a.verificacoes.isEmpty() &&
                                           a.avisos.contains(kAvisoSemTesteDaAvaliacao),
                                       u"Entrega sem teste termina com aviso de verificação pendente."_s};
    }
    {
        // Order matters: the edit is at index 0 and the test at 1, so the last verification comes
        // after the last edit. Swapped, the audit would warn again.
        const AuditoriaDaTarefa a =
            ConclusaoDeterministica::auditarAcoes({edicaoDaAvaliacao(), testeDaAvaliacao()}, true);
        r.casos << CasoAvaliacaoCoding{u"Conclusão verificada"_s,
                                       a.pendencias.isEmpty() && !a.verificacoes.isEmpty() &&
                                           !a.avisos.contains(kAvisoSemTesteDaAvaliacao),
                                       u"Teste posterior à edição comprova a verificação."_s};
    }
    return r;
}

} // namespace AvaliadorCoding
