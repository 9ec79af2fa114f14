/*
 * Judges by fixed rules what a list of tool outcomes achieved, what blocks completion and what
 * merely deserves a warning. The public entry points turn tool results, actions or journal entries
 * into one list of DesfechoDeFerramenta, and _auditar walks it by position. Order in the list
 * stands for order in time: a later success can repair an earlier failure, and an edit after the
 * last verification earns a warning. iniciar stands apart and builds the record whose requirement
 * flags auditarExecucao reads.
 */
#include "core/conclusao_tarefa.h"

#include "core/comando_consulta.h"
#include "core/json.h"
#include "core/models_partes.h"
#include "llm/transport_tipos.h"

#include <QRegularExpression>
#include <QSet>
#include <vector>

namespace ConclusaoDeterministica {

namespace {
QString colapsar(const QString& texto) {
    return texto.simplified();
}

bool em(const QString& nome, const QSet<QString>& familia) {
    return familia.contains(nome);
}

// Tools that count as an edit of the project. Their success sets houveAlteracao, and their failure
// has a repair path of its own at the end of falhaFoiTratada.
const QSet<QString> kAlteracao = {u"escrever_arquivo"_qs, u"editar_arquivo"_qs,  u"aplicar_patch"_qs,
                                  u"remover_arquivo"_qs,  u"editar_notebook"_qs, u"linguagem_renomear"_qs};
// Material action, but not an edit: moving a file satisfies exigeAcao and leaves exigeAlteracao
// open.
const QSet<QString> kMaterialExtra = {
    u"rodar_comando"_qs, u"rodar_em_segundo_plano"_qs, u"delegar_em_segundo_plano"_qs,
    u"parar_tarefa"_qs,  u"mover_arquivo"_qs,          u"copiar_arquivo"_qs};
const QSet<QString> kLeitura = {u"ler_arquivo"_qs, u"listar_pasta"_qs, u"encontrar_arquivos"_qs,
                                u"buscar_arquivos"_qs};
// Built from kLeitura, as kConsulta is built from this set, so the three must keep this order:
// globals of one source file are initialised from top to bottom.
const QSet<QString> kLeituraOuPagina = kLeitura + QSet<QString>{u"ler_pagina"_qs};
const QSet<QString> kConsulta = kLeituraOuPagina + QSet<QString>{u"pesquisar_web"_qs, u"ver_tarefas"_qs,
                                                                 u"ver_trabalhos_em_segundo_plano"_qs};
const QSet<QString> kSegundoPlano = {u"rodar_em_segundo_plano"_qs, u"delegar_em_segundo_plano"_qs};
const QSet<QString> kDiagnostico = {u"linguagem_diagnosticar"_qs, u"ver_navegador_aberto"_qs,
                                    u"agir_no_navegador"_qs};

QString rotulo(const DesfechoDeFerramenta& d) {
    const QString t = d.detalhe.trimmed();
    return t.isEmpty() ? d.ferramenta : t;
}

// Keeps the first occurrence of each text in its place, since the reports follow the order in
// which things happened.
void semRepetir(QStringList& lista) {
    QSet<QString> vistos;
    QStringList limpa;
    for (const QString& t : lista)
        if (!vistos.contains(t)) {
            vistos.insert(t);
            limpa << t;
        }
    lista = limpa;
}

// The repair test with each outcome's verification already known, so a long list is
// not matched against the verification pattern once per earlier failure.
bool falhaFoiTratada(const QList<DesfechoDeFerramenta>& ds, const std::vector<char>& verif, qsizetype i,
                     bool haVerificacao) {
    const DesfechoDeFerramenta& f = ds[i];
    const QString& F = f.ferramenta;
    const QString D = f.detalhe.trimmed();
    // A failed diagnosis is forgiven by a verification anywhere in the list, even an earlier one,
    // because haVerificacao carries no position. Without one, the loop below still accepts a later
    // success of the same tool with the same detail.
    if (em(F, kDiagnostico)) {
        // Any other outcome that is a verification; the failed one itself never is.
        if (haVerificacao) return true;
    }
    bool lidoDeNovo = false;
    bool verificado = false;
    for (qsizetype j = i + 1; j < ds.size(); ++j) {
        const DesfechoDeFerramenta& o = ds[j];
        if (!o.ok) continue;
        const QString& N = o.ferramenta;
        const QString E = o.detalhe.trimmed();
        // Neither flag is enough alone, so both are collected over the whole loop and judged
        // together after it.
        if (!D.isEmpty() && E == D && em(N, kLeitura)) lidoDeNovo = true;
        if (verif[size_t(j)]) verificado = true;
        // A failed read stops mattering once a later material action succeeds, whatever that
        // action touched.
        if (em(F, kLeituraOuPagina) && ConclusaoDeterministica::_material(N)) return true;
        if (F == u"rodar_comando" && em(N, kSegundoPlano)) return true;
        if (N == F) {
            // A failed command is repaired by running it again successfully or by a
            // later passing verification, not by any other command (a failing test
            // followed by "ls" is still a failing test).
            if (F == u"rodar_comando") {
                if (D.isEmpty() || E == D || verif[size_t(j)]) return true;
            } else if (D.isEmpty() || E == D) {
                return true;
            }
        }
    }
    // A failed edit of "a.py" counts as repaired when "a.py" is later read successfully and a
    // later "pytest" passes, in either order. The read alone leaves it open, as does a read of
    // another path.
    return em(F, kAlteracao) && lidoDeNovo && verificado;
}

// Entry i belongs to ds[i]. A failed outcome is 0 here, because _verificacao rejects it before
// looking at anything else.
std::vector<char> verificacoesDe(const QList<DesfechoDeFerramenta>& ds) {
    std::vector<char> v(size_t(ds.size()), 0);
    for (qsizetype i = 0; i < ds.size(); ++i)
        v[size_t(i)] =
            ConclusaoDeterministica::_verificacao(ds[i].detalhe, ds[i].ferramenta, ds[i].ok, ds[i].saida);
    return v;
}

// Exactly 120 characters stay whole; 121 become the first 117 plus the ellipsis, 118 in all.
QString cortarDetalhe(const QString& e) {
    return e.size() > 120 ? e.left(117) + u"…"_qs : e;
}
} // namespace

bool _alteracao(const QString& ferramenta) {
    return em(ferramenta, kAlteracao);
}

bool _ehMcp(const QString& ferramenta) {
    return ferramenta.startsWith(u"mcp__");
}

bool _material(const QString& ferramenta) {
    return em(ferramenta, kAlteracao) || em(ferramenta, kMaterialExtra) || _ehMcp(ferramenta);
}

// The keyword must stand as a word of its own, bounded by white space, ";", "&", "|" or an end of
// the text: "npm run test" and "build;ls" match, "latest" and "pytest-cov" do not.
bool _comandoDeVerificacao(const QString& comando) {
    static const QRegularExpression padrao(
        uR"((?:^|[\s;&|])(?:test|tests|pytest|phpunit|jest|vitest|mocha|rspec|analyze|lint|eslint|ruff|mypy|pyright|tsc|typecheck|check|gradle|gradlew|build|compile|doctor|format --set-exit-if-changed)(?=$|[\s;&|]))"_qs,
        QRegularExpression::CaseInsensitiveOption);
    return padrao.match(comando.toLower()).hasMatch();
}

bool _verificacao(const QString& detalhe, const QString& ferramenta, bool ok, const QString& saida) {
    if (!ok) return false;
    if (ferramenta == u"rodar_comando") return _comandoDeVerificacao(detalhe);
    if (ferramenta == u"validar_projeto") return true;
    // A successful listing says nothing about how the listed tasks ended, so its output text is
    // searched for a finished one and for exit codes.
    if (ferramenta == u"ver_tarefas") {
        QString t = saida.toLower();
        // With the spaces gone, "estado": "terminou" and "estado":"terminou" compare alike, and
        // the pattern below needs no optional gaps.
        t.remove(QLatin1Char(' '));
        if (!t.contains(u"\"estado\":\"terminou\"")) return false;
        // Every exit code other than 0 is a failed run, not only 1.
        static const QRegularExpression codigo(uR"("codigo_saida":(-?\d+))"_qs);
        auto it = codigo.globalMatch(t);
        // One bad code spoils the listing: 0 and 2 together give false. A finished task with no
        // numeric code passes.
        while (it.hasNext())
            if (it.next().captured(1).toLongLong() != 0) return false;
        return true;
    }
    return false;
}

bool _alteracaoExigeVerificacao(const QString& ferramenta, const QString& detalhe) {
    if (!_alteracao(ferramenta)) return false;
    // Lower case and forward slashes come before the tests, so "Docs\README.MD" is seen to end in
    // ".md" and a backslash path under .lumora is recognised.
    QString d = detalhe.trimmed().toLower();
    d.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An edit with an unknown path is treated like code, the stricter choice.
    if (d.isEmpty()) return true;
    if (d.startsWith(u".lumora/") || d.contains(u"/.lumora/")) return false;
    for (const char16_t* fim : {u".md", u".txt", u".rst", u".ipynb"})
        if (d.endsWith(QString::fromUtf16(fim))) return false;
    return true;
}

// Answers for a single index, which must be valid since the list is read without a check. It
// recomputes the flags of the whole list, so _auditar calls the inner function with flags it
// already has.
bool _falhaFoiTratada(const QList<DesfechoDeFerramenta>& desfechos, qsizetype i) {
    const auto verif = verificacoesDe(desfechos);
    bool outraVerificacao = false;
    for (qsizetype j = 0; j < desfechos.size(); ++j)
        if (j != i && verif[size_t(j)]) outraVerificacao = true;
    return falhaFoiTratada(desfechos, verif, i, outraVerificacao);
}

AuditoriaDaTarefa _auditar(const QList<DesfechoDeFerramenta>& ds, bool exigeAcao, bool exigeAlteracao) {
    AuditoriaDaTarefa a;
    const auto verif = verificacoesDe(ds);
    const bool haVerificacao = std::find(verif.begin(), verif.end(), 1) != verif.end();
    // Positions in ds, with -1 for "none"; the comparisons after the loop rely on -1 lying below
    // every real index.
    qsizetype ultimoSegundoPlano = -1, ultimaVerificacao = -1, ultimaAlteracaoAVerificar = -1;
    QStringList avisosDeConsulta;
    for (qsizetype i = 0; i < ds.size(); ++i) {
        const DesfechoDeFerramenta& d = ds[i];
        const QString& N = d.ferramenta;
        if (d.ok && _material(N)) a.houveAcaoMaterial = true;
        if (d.ok && _alteracao(N)) {
            a.alteracoes << rotulo(d);
            a.houveAlteracao = true;
            if (_alteracaoExigeVerificacao(N, d.detalhe)) ultimaAlteracaoAVerificar = i;
        }
        if (verif[size_t(i)]) {
            a.verificacoes << rotulo(d);
            ultimaVerificacao = i;
        }
        if (d.ok && em(N, kSegundoPlano)) ultimoSegundoPlano = i;
        if (d.ok || falhaFoiTratada(ds, verif, i, haVerificacao)) continue;
        const QString E = d.detalhe.trimmed();
        // A failed lookup changed nothing, so it becomes a warning. Other unrepaired failures go
        // to both falhas and pendencias and therefore block the completion.
        const bool consulta =
            em(N, kConsulta) || (N == u"rodar_comando" && ComandoDeConsulta::somenteLeitura(E));
        if (consulta) {
            avisosDeConsulta << (E.isEmpty() ? QString(u"Uma consulta ("_qs + N +
                                                       u") falhou; isso não impede a conclusão."_qs)
                                             : QString(u"A consulta \""_qs + cortarDetalhe(E) +
                                                       u"\" falhou; isso não impede a conclusão."_qs));
        } else {
            const QString texto =
                E.isEmpty() ? QString(u"A ferramenta "_qs + N + u" falhou e não foi recuperada."_qs)
                            : QString(u"A falha em "_qs + N + u" ("_qs + E + u") não foi recuperada."_qs);
            a.falhas << texto;
            a.pendencias << texto;
        }
    }
    if (exigeAcao && !a.houveAcaoMaterial)
        a.pendencias << u"Nenhuma ação material solicitada foi concluída."_qs;
    // Work started in the background may still bring the edit, so its successful start lifts this
    // demand.
    if (exigeAlteracao && !a.houveAlteracao && ultimoSegundoPlano < 0)
        a.pendencias
            << u"O pedido exige alteração no projeto, mas nenhuma edição foi confirmada. Comandos de "
               u"descoberta não contam como implementação."_qs;
    // With an edit at 3 and a verification at 5 there is no warning; another edit at 7 brings it
    // back. Background work started after the edit silences it too.
    if (ultimaAlteracaoAVerificar >= 0 && ultimaAlteracaoAVerificar >= ultimaVerificacao &&
        ultimaAlteracaoAVerificar >= ultimoSegundoPlano)
        a.avisos
            << u"As alterações foram entregues sem teste, análise ou build executado depois da última edição."_qs;
    semRepetir(avisosDeConsulta);
    a.avisos << avisosDeConsulta;
    semRepetir(a.avisos);
    semRepetir(a.pendencias);
    semRepetir(a.verificacoes);
    semRepetir(a.alteracoes);
    semRepetir(a.falhas);
    a.houveSegundoPlano = ultimoSegundoPlano >= 0;
    return a;
}

AuditoriaDaTarefa auditarRespostas(const QList<RespostaFerramenta>& respostas, bool exigeAcao,
                                   bool exigeAlteracao) {
    QList<DesfechoDeFerramenta> ds;
    ds.reserve(respostas.size());
    for (const RespostaFerramenta& r : respostas)
        ds.append({r.nome, r.ok, r.detalhe, r.saida});
    return _auditar(ds, exigeAcao, exigeAlteracao);
}

AuditoriaDaTarefa auditarAcoes(const QList<AcaoDaIa>& acoes, bool exigeAcao, bool exigeAlteracao) {
    QList<DesfechoDeFerramenta> ds;
    ds.reserve(acoes.size());
    for (const AcaoDaIa& a : acoes)
        ds.append({a.ferramenta(), a.ok(), a.detalhe(), a.saida()});
    return _auditar(ds, exigeAcao, exigeAlteracao);
}

AuditoriaDaTarefa auditarExecucao(const ExecucaoDaTarefa& execucao, const QList<AcaoDaIa>& acoes) {
    const Json& r = execucao.toJson();
    const bool exigeAcao = r.value("exige_acao", false) == true;
    const bool exigeAlteracao = r.value("exige_alteracao", false) == true;
    QList<DesfechoDeFerramenta> ds;
    if (auto it = r.find("diario"); it != r.end() && it->is_array()) {
        for (const Json& e : *it) {
            if (!e.is_object()) continue;
            const QString estado = json::qs(e.value("estado", Json("")));
            // Entries in other states have no outcome to judge. A journal holding nothing else
            // leaves ds empty, and the actions are audited instead.
            if (estado != u"concluida" && estado != u"falhou") continue;
            ds.append({json::qs(e.value("ferramenta", Json(""))), e.value("ok", false) == true,
                       json::qs(e.value("detalhe", Json(""))), json::qs(e.value("saida", Json("")))});
        }
    }
    if (ds.isEmpty()) return auditarAcoes(acoes, exigeAcao, exigeAlteracao);
    return _auditar(ds, exigeAcao, exigeAlteracao);
}

bool ehConsulta(const QString& pedido) {
    const QString t = colapsar(pedido);
    return !t.isEmpty() && t.contains(QLatin1Char('?'));
}

std::optional<ExecucaoDaTarefa> iniciar(qint64 agora, bool zu, bool codigo, const QString& pedido) {
    const QString t = colapsar(pedido);
    if (zu || !codigo || t.isEmpty() || ehConsulta(t)) return std::nullopt;
    // Only the summary is shortened, 221 characters becoming 218; the criterion below keeps the
    // full text.
    const QString resumo = t.size() > 220 ? t.left(217) + QStringLiteral("…") : t;
    Json registro = Json::object();
    registro["etapa"] = "analisando";
    registro["pedido"] = json::js(resumo);
    registro["criterios"] = Json::array({json::js(QStringLiteral("Atender ao pedido: ") + t)});
    // Read back by auditarExecucao: a turn without a successful material action gets a pending
    // item, while a missing edit does not block it.
    registro["exige_acao"] = true;
    registro["exige_alteracao"] = false;
    registro["atualizada_em"] = agora;
    return ExecucaoDaTarefa::fromJson(json::texto(registro));
}

} // namespace ConclusaoDeterministica
