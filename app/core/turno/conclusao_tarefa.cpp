/*
 * Judges from recorded tool outcomes whether a task is finished, and keeps the record that carries
 * the verdict. A request is matched against word patterns in several languages to learn whether it
 * orders an action or a change, and the functions that start a record store the answer.
 * registrarAcao then adds evidence, and finalizar audits the journal, or the given actions when no
 * journal entry is finished, and writes the receipt. Every audit ends in auditarParaTeste, which
 * compares positions in the list, so outcomes must come in the order they happened.
 */
#include "core/turno/conclusao_tarefa.h"

#include "core/base/json.h"
#include "core/permissoes/comando_consulta.h"
#include "core/portas/transport_tipos.h"
#include "core/registros/models_partes.h"
#include "core/texto/idioma.h"

#include <QRegularExpression>
#include <QSet>
#include <vector>

namespace ConclusaoDeterministica {

namespace {
// Line breaks become single spaces as well, so after this step a sentence ends at punctuation
// alone.
QString colapsar(const QString& texto) {
    return texto.simplified();
}

bool em(const QString& nome, const QSet<QString>& familia) {
    return familia.contains(nome);
}

// Successful use of these tools sets houveAlteracao and satisfies a request that demands a change.
// Adding a tool here also makes its files need verification and its earlier content need
// protection, as both rules go through _alteracao.
const QSet<QString> kAlteracao = {u"escrever_arquivo"_qs, u"editar_arquivo"_qs,  u"aplicar_patch"_qs,
                                  u"remover_arquivo"_qs,  u"editar_notebook"_qs, u"linguagem_renomear"_qs};
// These count as real action but not as an edit: moving a file satisfies exige_acao, while
// exige_alteracao stays open.
const QSet<QString> kMaterialExtra = {
    u"rodar_comando"_qs, u"rodar_em_segundo_plano"_qs, u"delegar_em_segundo_plano"_qs,
    u"parar_tarefa"_qs,  u"mover_arquivo"_qs,          u"copiar_arquivo"_qs};
const QSet<QString> kLeitura = {u"ler_arquivo"_qs, u"listar_pasta"_qs, u"encontrar_arquivos"_qs,
                                u"buscar_arquivos"_qs};
// Built from the set above and used by the one below. Globals of one source file are initialised
// from top to bottom, so this order must stay.
const QSet<QString> kLeituraOuPagina = kLeitura + QSet<QString>{u"ler_pagina"_qs};
// An unrepaired failure of one of these becomes a warning; with other tools it becomes a pending
// item that blocks completion, apart from read-only commands.
const QSet<QString> kConsulta = kLeituraOuPagina + QSet<QString>{u"pesquisar_web"_qs, u"ver_tarefas"_qs,
                                                                 u"ver_trabalhos_em_segundo_plano"_qs};
const QSet<QString> kSegundoPlano = {u"rodar_em_segundo_plano"_qs, u"delegar_em_segundo_plano"_qs};
const QSet<QString> kDiagnostico = {u"linguagem_diagnosticar"_qs, u"ver_navegador_aberto"_qs,
                                    u"agir_no_navegador"_qs};

QString rotulo(const DesfechoDeFerramenta& d) {
    const QString t = d.detalhe.trimmed();
    return t.isEmpty() ? d.ferramenta : t;
}

// Keeps the first of equal texts and the order of the rest: a, b, a becomes a, b.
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
    // A failure is repaired by what happened after it, so the scan below starts at i + 1.
    // Diagnostic tools are the exception: for them a verification anywhere in the list is enough,
    // even an earlier one.
    const QString& F = f.ferramenta;
    const QString D = f.detalhe.trimmed();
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
        // The file that failed was read again under the same detail. Alone this repairs nothing
        // for an edit; it is one half of the last test in this function.
        if (!D.isEmpty() && E == D && em(N, kLeitura)) lidoDeNovo = true;
        if (verif[size_t(j)]) verificado = true;
        // A failed read stops mattering once a later action that changes something succeeds,
        // whichever file it concerned.
        if (em(F, kLeituraOuPagina) && ConclusaoDeterministica::material(N)) return true;
        // Starting a background job after a failed command also settles it, whatever the detail of
        // either.
        if (F == u"rodar_comando" && em(N, kSegundoPlano)) return true;
        if (N == F) {
            // A failed command is repaired by running it again successfully or by a
            // later passing verification, not by any other command (a failing test
            // followed by "ls" is still a failing test).
            if (F == u"rodar_comando") {
                if (D.isEmpty() || E == D || verif[size_t(j)]) return true;
            } else if (D.isEmpty() || E == D) {
                // For other tools the same target must succeed: a failed edit of a.ts is not
                // repaired by an edit of b.ts. A failure without detail names no target, so a
                // later success of the same tool is enough.
                return true;
            }
        }
    }
    // The second way to settle a failed edit: editar_arquivo fails on a.ts, ler_arquivo reads
    // a.ts, and "npm test" passes. The last two may come in either order, but both must follow the
    // failure.
    return em(F, kAlteracao) && lidoDeNovo && verificado;
}

// One flag per outcome under the same index, 1 for a verification that passed. The list and the
// vector must keep the same length and order, since callers index both with one number.
std::vector<char> verificacoesDe(const QList<DesfechoDeFerramenta>& ds) {
    std::vector<char> v(size_t(ds.size()), 0);
    for (qsizetype i = 0; i < ds.size(); ++i)
        v[size_t(i)] = ConclusaoDeterministica::verificacaoParaTeste(ds[i].detalhe, ds[i].ferramenta,
                                                                     ds[i].ok, ds[i].saida);
    return v;
}

// Up to 120 characters stay whole; 121 or more become the first 117 plus the ellipsis, 118 in
// total. The cut is for the warning text and is made after the detail has served its comparisons.
QString cortarDetalhe(const QString& e) {
    return e.size() > 120 ? e.left(117) + u"…"_qs : e;
}
} // namespace

bool _alteracao(const QString& ferramenta) {
    return em(ferramenta, kAlteracao);
}

// Tells which calls can overwrite or remove existing files. The list differs from material() on
// purpose of use: baixar_arquivo is here though it is no material action, and rodar_comando is
// material though it is not here.
bool protegeArquivos(const QString& ferramenta, const Json& argumentos) {
    static const QSet<QString> outras = {u"baixar_arquivo"_qs, u"copiar_arquivo"_qs, u"mover_arquivo"_qs,
                                         u"git_restaurar"_qs};
    if (_alteracao(ferramenta) || outras.contains(ferramenta)) return true;
    // git_guardar is judged by its argument: "retomar" counts, while another value, a missing one
    // or one that is not a string does not.
    const Json* acao = json::campo(argumentos, "acao");
    return ferramenta == u"git_guardar" && acao && acao->is_string() &&
           json::qs(*acao).trimmed() == u"retomar";
}

bool _ehMcp(const QString& ferramenta) {
    return ferramenta.startsWith(u"mcp__");
}

// MCP tools count by their name prefix alone, whatever the tool does, so a successful MCP call
// satisfies exige_acao.
bool material(const QString& ferramenta) {
    return em(ferramenta, kAlteracao) || em(ferramenta, kMaterialExtra) || _ehMcp(ferramenta);
}

bool _comandoDeVerificacao(const QString& comando) {
    // A word counts when white space, a separator or an end of the text stands on both sides: "npm
    // run test" matches, "latest" and "cat test.log" do not.
    static const QRegularExpression padrao(
        uR"((?:^|[\s;&|])(?:test|tests|pytest|phpunit|jest|vitest|mocha|rspec|analyze|lint|eslint|ruff|mypy|pyright|tsc|typecheck|check|gradle|gradlew|build|compile|doctor|format --set-exit-if-changed)(?=$|[\s;&|]))"_qs,
        QRegularExpression::CaseInsensitiveOption);
    // A word that is only printed ("echo test") verifies nothing: such pieces of the
    // command line are left out before matching.
    static const QRegularExpression separador(uR"([;&|])"_qs);
    static const QRegularExpression soImprime(uR"(^\s*(?:echo|printf)(?:\s|$))"_qs);
    // For "echo test && npm run lint" the pieces are "echo test", an empty one and "npm run lint".
    // The first is dropped and "lint" still matches; "echo test" by itself leaves nothing to
    // match. Joining with ';' keeps a boundary the pattern accepts between the remaining pieces.
    QStringList pecas = comando.toLower().split(separador);
    pecas.removeIf([](const QString& p) { return soImprime.match(p).hasMatch(); });
    return padrao.match(pecas.join(u';')).hasMatch();
}

// Decides whether one outcome proves the work. A failed call never does, which lets
// falhaFoiTratada accept a verification anywhere for diagnostics without a failure vouching for
// itself.
bool verificacaoParaTeste(const QString& detalhe, const QString& ferramenta, bool ok, const QString& saida) {
    if (!ok) return false;
    if (ferramenta == u"rodar_comando") return _comandoDeVerificacao(detalhe);
    if (ferramenta == u"validar_projeto") return true;
    if (ferramenta == u"ver_tarefas") {
        QString t = saida.toLower();
        // Spaces are removed so that "estado": "terminou" and its compact form compare alike. The
        // exit-code pattern below relies on this too.
        t.remove(QLatin1Char(' '));
        if (!t.contains(u"\"estado\":\"terminou\"")) return false;
        // Every exit code other than 0 is a failed run, not only 1.
        static const QRegularExpression codigo(uR"("codigo_saida":(-?\d+))"_qs);
        auto it = codigo.globalMatch(t);
        while (it.hasNext())
            if (it.next().captured(1).toLongLong() != 0) return false;
        return true;
    }
    return false;
}

// Says whether an edit must be followed by a test. "src/app.ts" must; "docs/leia.md" and files
// under .lumora need not, with back slashes turned first so that Windows paths follow the same
// rule. An edit with no path is taken as code, the stricter choice.
bool alteracaoExigeVerificacaoParaTeste(const QString& ferramenta, const QString& detalhe) {
    if (!_alteracao(ferramenta)) return false;
    QString d = detalhe.trimmed().toLower();
    d.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (d.isEmpty()) return true;
    if (d.startsWith(u".lumora/") || d.contains(u"/.lumora/")) return false;
    for (const char16_t* fim : {u".md", u".txt", u".rst", u".ipynb"})
        if (d.endsWith(QString::fromUtf16(fim))) return false;
    return true;
}

bool _falhaFoiTratada(const QList<DesfechoDeFerramenta>& desfechos, qsizetype i) {
    const auto verif = verificacoesDe(desfechos);
    // The outcome under test is left out, so it cannot be its own repair. auditarParaTeste passes
    // a flag for the whole list instead, which comes to the same there because it asks about
    // failed outcomes, and these are never verifications.
    bool outraVerificacao = false;
    for (qsizetype j = 0; j < desfechos.size(); ++j)
        if (j != i && verif[size_t(j)]) outraVerificacao = true;
    return falhaFoiTratada(desfechos, verif, i, outraVerificacao);
}

AuditoriaDaTarefa auditarParaTeste(const QList<DesfechoDeFerramenta>& ds, bool exigeAcao,
                                   bool exigeAlteracao) {
    AuditoriaDaTarefa a;
    const auto verif = verificacoesDe(ds);
    const bool haVerificacao = std::find(verif.begin(), verif.end(), 1) != verif.end();
    // Positions of the last event of each kind, with -1 for none. Comparing them tells what came
    // after what.
    qsizetype ultimoSegundoPlano = -1, ultimaVerificacao = -1, ultimaAlteracaoAVerificar = -1;
    QStringList avisosDeConsulta;
    for (qsizetype i = 0; i < ds.size(); ++i) {
        const DesfechoDeFerramenta& d = ds[i];
        const QString& N = d.ferramenta;
        if (d.ok && material(N)) a.houveAcaoMaterial = true;
        if (d.ok && _alteracao(N)) {
            a.alteracoes << rotulo(d);
            a.houveAlteracao = true;
            // Edits to notes or documents leave this position alone, so they never call for a test
            // by themselves.
            if (alteracaoExigeVerificacaoParaTeste(N, d.detalhe)) ultimaAlteracaoAVerificar = i;
        }
        if (verif[size_t(i)]) {
            a.verificacoes << rotulo(d);
            ultimaVerificacao = i;
        }
        if (d.ok && em(N, kSegundoPlano)) ultimoSegundoPlano = i;
        // Past this line only failures that nothing repaired remain.
        if (d.ok || falhaFoiTratada(ds, verif, i, haVerificacao)) continue;
        const QString E = d.detalhe.trimmed();
        // A command that fails but only reads, as ComandoDeConsulta judges it, is treated like a
        // failed query and does not block the task.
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
            // The same sentence goes to both lists: falhas records what went wrong, and pendencias
            // is the list that makes finalizar answer "bloqueada".
            a.falhas << texto;
            a.pendencias << texto;
        }
    }
    if (exigeAcao && !a.houveAcaoMaterial)
        a.pendencias << u"Nenhuma ação material solicitada foi concluída."_qs;
    // A background job that started lifts this demand, because the change may be made there and
    // its result is not known yet.
    if (exigeAlteracao && !a.houveAlteracao && ultimoSegundoPlano < 0)
        a.pendencias
            << u"O pedido exige alteração no projeto, mas nenhuma edição foi confirmada. Comandos de "
               u"descoberta não contam como implementação."_qs;
    // With the last code edit at index 3, a verification at 2 leaves the warning and one at 4
    // removes it. A background start after the edit removes it as well. The first test keeps a
    // list without code edits from passing as -1 >= -1.
    if (ultimaAlteracaoAVerificar >= 0 && ultimaAlteracaoAVerificar >= ultimaVerificacao &&
        ultimaAlteracaoAVerificar >= ultimoSegundoPlano)
        a.avisos
            << u"As alterações foram entregues sem teste, análise ou build executado depois da última edição."_qs;
    // Repeated failures of one query give one warning; they are appended after the missing-test
    // warning, which so stays first.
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
    return auditarParaTeste(ds, exigeAcao, exigeAlteracao);
}

// Translates actions into the neutral outcome form, keeping their order, so that live actions and
// journal entries are judged by the same rules.
AuditoriaDaTarefa auditarAcoes(const QList<AcaoDaIa>& acoes, bool exigeAcao, bool exigeAlteracao) {
    QList<DesfechoDeFerramenta> ds;
    ds.reserve(acoes.size());
    for (const AcaoDaIa& a : acoes)
        ds.append({a.ferramenta(), a.ok(), a.detalhe(), a.saida()});
    return auditarParaTeste(ds, exigeAcao, exigeAlteracao);
}

// The requirements come from the record, and the evidence from its journal when it has finished
// entries. The action list is used only when there are none; the two sources are never added
// together, which would count one action twice.
AuditoriaDaTarefa auditarExecucao(const ExecucaoDaTarefa& execucao, const QList<AcaoDaIa>& acoes) {
    const Json& r = execucao.toJson();
    const bool exigeAcao = r.value("exige_acao", false) == true;
    const bool exigeAlteracao = r.value("exige_alteracao", false) == true;
    QList<DesfechoDeFerramenta> ds;
    if (auto it = r.find("diario"); it != r.end() && it->is_array()) {
        for (const Json& e : *it) {
            if (!e.is_object()) continue;
            const QString estado = json::qs(e.value("estado", Json("")));
            // An entry in another state has no result yet and proves neither success nor failure.
            if (estado != u"concluida" && estado != u"falhou") continue;
            ds.append({json::qs(e.value("ferramenta", Json(""))), e.value("ok", false) == true,
                       json::qs(e.value("detalhe", Json(""))), json::qs(e.value("saida", Json("")))});
        }
    }
    if (ds.isEmpty()) return auditarAcoes(acoes, exigeAcao, exigeAlteracao);
    return auditarParaTeste(ds, exigeAcao, exigeAlteracao);
}

namespace {

QRegularExpression re(const QString& padrao) {
    return QRegularExpression(padrao, QRegularExpression::CaseInsensitiveOption);
}

// Words that allow or ask politely instead of ordering. As in the functions below, the pattern is
// a local static: built on the first call, then shared by later ones.
const QRegularExpression& kPermissaoNaFrase() {
    static const auto r = re(
        u"\\b(pode|podes|poderia|podemos|pode ser|dá pra|da pra|dá para|da para|daria pra|daria "
        u"para|consegue|"
        u"conseguiria|seria bom|seria legal|vale|valeria|se quiser|se precisar|fique à vontade para|fique a "
        u"vontade para|sinta-se à vontade para|tem como|is it possible to|could you|can you|feel free to|you "
        u"may|you can|puedes|podrías|podrias)\\b"_qs);
    return r;
}
// Verbs that say "go on" without naming the work. They are weaker than the other orders: in "faça
// uma análise do código" the word for analysis wins and no action is demanded.
const QRegularExpression& kPedidoGenericoDeAcao() {
    static const auto r =
        re(u"\\b(prossiga|proceda|faça|fazer|continue|proceed|hazlo|continúa)\\b|進めて|続けて"_qs);
    return r;
}
// Informal orders such as "cria" are also plain present tense, so they count only at the start,
// after punctuation or after one of these words. "agora roda os testes" is an order; "o script
// cria arquivos" is not.
const QString kConectores =
    u"(^|[.!;:,\\n]\\s*|\\b(e|então|entao|agora|depois|pode|podes|por favor|pfv|favor|só|so|já|ja|aí|ai)\\s+)"_qs;
const QRegularExpression& kPedidoInformalDeAcao() {
    static const auto r = re(
        kConectores +
        u"(cria|altera|adiciona|roda|executa|testa|arruma|arrume|ajusta|ajuste|conserta|conserte|muda|mude|"
        u"troca|troque|renomeia|renomeie|atualiza|atualize|refatora|refatore|gera|gere|monta|monte|escreve|"
        u"escreva|apaga|apague|exclui|exclua|coloca|coloque|builda|resolve|resolva|implanta|implante|migra|"
        u"migre)\\b"_qs);
    return r;
}
// Japanese words stand outside the \b group because Japanese is written without spaces, and a word
// boundary would seldom be found around them.
const QRegularExpression& kPedidoDeAcao() {
    static const auto r = re(
        u"\\b(crie|criar|corrija|corrigir|implemente|implementar|edite|editar|altere|alterar|remova|remover|"
        u"adicione|adicionar|rode|rodar|execute|executar|teste|testar|build|compile|compilar|instale|"
        u"instalar|"
        u"deploy|publique|publicar|fix|create|implement|edit|change|remove|add|run|test|compile|install|"
        u"publish|haz|crea|corrige|implementa|edita|cambia|elimina|añade|ejecuta|prueba|compila|instala|"
        u"publica)\\b|作成|修正|実装|編集|変更|削除|追加|実行|テスト|ビルド"_qs);
    return r;
}
const QRegularExpression& kPedidoDeAnalise() {
    static const auto r = re(
        u"\\b(analise|analisar|análise|explique|explicar|avalie|avaliar|diagnostique|diagnosticar|inspecione|"
        u"inspecionar|review|analyze|explain|evaluate|diagnose|inspect|analiza|explica|evalúa|diagnostica|"
        u"inspecciona)\\b|分析|説明|評価|診断|確認"_qs);
    return r;
}
// Recognises a request for an opinion that lacks a question mark, such as "quero sua opinião".
const QRegularExpression& kMarcadorDeConsulta() {
    static const auto r = re(
        u"\\bo que (você|voce|vc|tu) (acha|achas|tem a dizer|sugere|recomenda|faria|mudaria|melhoraria)\\b|"
        u"\\bo que (melhorar|mudar|ajustar|falta|faltaria|poderia|podemos|daria|tem de errado)\\b|"
        u"\\b(sua|tua) (opinião|opiniao|avaliação|avaliacao|análise|analise|visão|visao)\\b|"
        u"\\bsugest(ão|ao|ões|oes)\\b|\\bopini(ão|ao)\\b|\\bfeedback\\b|\\bwhat do you think\\b|"
        u"\\bany suggestions?\\b|\\byour (thoughts|opinion)\\b|\\bwhat (would|should|could) (you|we) "
        u"(improve|change)\\b|\\bqué (opinas|piensas|sugieres|mejorarías|mejorarias)\\b|どう思|意見|提案|改善点"_qs);
    return r;
}
// The informal verbs of kPedidoInformalDeAcao without those that run things (roda, executa, testa,
// builda): running a test is an action but not a change. A new verb that changes files belongs in
// both lists.
const QRegularExpression& kPedidoInformalDeAlteracao() {
    static const auto r =
        re(kConectores +
           u"(cria|altera|adiciona|arruma|arrume|ajusta|ajuste|conserta|conserte|muda|mude|troca|troque|"
           u"renomeia|"
           u"renomeie|atualiza|atualize|refatora|refatore|gera|gere|monta|monte|escreve|escreva|apaga|apague|"
           u"exclui|exclua|coloca|coloque|resolve|resolva|implanta|implante|migra|migre)\\b"_qs);
    return r;
}
// The same narrowing for the formal verbs: "rode", "teste" and "compile" are missing here, so
// "rode os testes" demands an action and no edit.
const QRegularExpression& kPedidoDeAlteracao() {
    static const auto r = re(
        u"\\b(crie|criar|corrija|corrigir|implemente|implementar|edite|editar|altere|alterar|remova|remover|"
        u"adicione|adicionar|instale|instalar|publique|publicar|fix|create|implement|edit|change|remove|add|"
        u"install|publish|crea|corrige|implementa|edita|cambia|elimina|añade|instala|publica)\\b|"
        u"作成|修正|実装|編集|変更|削除|追加"_qs);
    return r;
}

// The sentences of a normalised request that ask no question.
QStringList frasesSemPergunta(const QString& normalizado) {
    // The look-behind leaves the punctuation with its sentence, which the '?' test below needs.
    // "Por que falha? Corrija o teste." loses its first sentence and keeps the second; "app.ts" is
    // not split, as no space follows its dot.
    static const QRegularExpression corte(u"(?<=[.!?\\n;])\\s+"_qs);
    QStringList frases;
    for (const QString& f : normalizado.split(corte)) {
        const QString t = f.trimmed();
        if (!t.isEmpty() && !t.contains(QLatin1Char('?'))) frases << t;
    }
    return frases;
}

// A match of `padrao` in the sentence that is more than a permission ("você pode criar").
bool ordemEm(const QString& frase, const QRegularExpression& padrao) {
    static const QRegularExpression infinitivo(u"(ar|er|ir)$"_qs);
    static const QSet<QString> basesInglesas = {u"fix"_qs,     u"create"_qs, u"implement"_qs, u"edit"_qs,
                                                u"change"_qs,  u"remove"_qs, u"add"_qs,       u"install"_qs,
                                                u"publish"_qs, u"run"_qs,    u"test"_qs,      u"compile"_qs};
    // Permission is judged for the whole sentence, then each verb by its form. "Você pode criar"
    // has an infinitive and is no order, while "se quiser, corrija o teste" has an imperative and
    // is one. English has no separate infinitive form, so its base verbs are listed above.
    const bool permissao = kPermissaoNaFrase().match(frase).hasMatch();
    auto it = padrao.globalMatch(frase);
    while (it.hasNext()) {
        const QString t = it.next().captured(0).toLower();
        const bool soPermissao = permissao && (infinitivo.match(t).hasMatch() || basesInglesas.contains(t));
        if (!soPermissao) return true;
    }
    return false;
}

// Informal verbs skip the permission filter: "pode" is one of the connecting words before them, so
// "pode arrumar" is no order but "pode arruma isso" is.
bool ordemDeAcaoNaFrase(const QString& frase) {
    return ordemEm(frase, kPedidoDeAcao()) || kPedidoInformalDeAcao().match(frase).hasMatch();
}

// One ordering sentence is enough. The generic verbs are weighed against analysis words inside the
// same sentence only.
bool temOrdemDeAcao(const QString& normalizado) {
    for (const QString& f : frasesSemPergunta(normalizado))
        if (ordemDeAcaoNaFrase(f) ||
            (kPedidoGenericoDeAcao().match(f).hasMatch() && !kPedidoDeAnalise().match(f).hasMatch()))
            return true;
    return false;
}

bool exigeAlteracaoNoPedido(const QString& normalizado) {
    for (const QString& f : frasesSemPergunta(normalizado))
        if (ordemEm(f, kPedidoDeAlteracao()) || kPedidoInformalDeAlteracao().match(f).hasMatch()) return true;
    return false;
}

const QStringList kCriteriosFinais = {u"Verificar o resultado depois da última alteração"_qs,
                                      u"Relatar somente o que foi realmente concluído"_qs};

// A fresh record with every field in its stored order.
Json registroNovo(qint64 agora, const char* etapa, const QString& pedido, const QString& segundoCriterio,
                  bool exigeAcao, bool exigeAlteracao) {
    // The summary serves both as "pedido" and in the first criterion. Texts over 220 characters
    // keep 217 and gain the ellipsis.
    const QString resumo = pedido.size() > 220 ? pedido.left(217) + u"…"_qs : pedido;
    Json r = Json::object();
    r["etapa"] = etapa;
    r["pedido"] = json::js(resumo);
    Json criterios = Json::array({json::js(u"Atender ao pedido: "_qs + resumo), json::js(segundoCriterio)});
    for (const QString& c : kCriteriosFinais)
        criterios.push_back(json::js(c));
    r["criterios"] = criterios;
    r["evidencias"] = Json::array();
    r["pendencias"] = Json::array();
    r["exige_acao"] = exigeAcao;
    r["exige_alteracao"] = exigeAlteracao;
    // Starts false and is raised by registrarAcao at the first successful code edit.
    r["exige_verificacao"] = false;
    r["checkpoint"] = nullptr;
    r["trocas_de_motor"] = Json::array();
    r["diario"] = Json::array();
    r["retomada_disponivel"] = false;
    r["ponto_seguro"] = "";
    r["origem_retomada_id"] = "";
    r["tentativas_retomada"] = 0;
    r["assinatura_bloqueio_anterior"] = "";
    r["assinatura_progresso_anterior"] = "";
    r["tipo_area_isolada"] = "";
    r["rotulo_area_isolada"] = "";
    r["destino_da_tarefa"] = "";
    r["estado_da_promocao"] = "";
    r["mudancas_na_area"] = Json::array();
    r["edicao_direta"] = false;
    r["comprovante"] = nullptr;
    r["atualizada_em"] = agora;
    return r;
}

// The result is dereferenced at once, so the record passed in must be one that fromJson accepts. A
// field changed in registroNovo has to stay within what it reads.
ExecucaoDaTarefa deJson(const Json& r) {
    return *ExecucaoDaTarefa::fromJson(json::texto(r));
}

// A missing key, or a value that is no array, gives an empty list, and elements that are not
// strings are skipped.
QStringList textos(const Json& r, const char* chave) {
    QStringList l;
    if (const Json* v = json::campo(r, chave); v && v->is_array())
        for (const Json& x : *v)
            if (x.is_string()) l << json::qs(x);
    return l;
}

Json lista(const QStringList& l) {
    Json a = Json::array();
    for (const QString& t : l)
        a.push_back(json::js(t));
    return a;
}

// The record's finished journal entries as audit outcomes.
QList<DesfechoDeFerramenta> diarioConcluido(const Json& r) {
    QList<DesfechoDeFerramenta> ds;
    if (const Json* d = json::campo(r, "diario"); d && d->is_array())
        for (const Json& e : *d) {
            if (!e.is_object()) continue;
            const QString estado = json::qs(e.value("estado", Json("")));
            if (estado != u"concluida" && estado != u"falhou") continue;
            ds.append({json::qs(e.value("ferramenta", Json(""))), e.value("ok", false) == true,
                       json::qs(e.value("detalhe", Json(""))), json::qs(e.value("saida", Json("")))});
        }
    return ds;
}

// Chooses its source as auditarExecucao does, journal first, so the number in the receipt rests on
// the same evidence as the verdict. Repeated actions on one file each count.
int acoesMateriaisConfirmadas(const Json& r, const QList<AcaoDaIa>& acoes) {
    int n = 0;
    const auto ds = diarioConcluido(r);
    if (!ds.isEmpty()) {
        for (const auto& d : ds)
            n += d.ok && material(d.ferramenta);
        return n;
    }
    for (const AcaoDaIa& a : acoes)
        n += a.ok() && material(a.ferramenta());
    return n;
}

// Prepares paths for the receipt: slashes unified, duplicates, internal .lumora files and paths
// with a ".." part left out.
QStringList arquivosSeguros(const QStringList& caminhos) {
    static const QRegularExpression drive(u"^[A-Za-z]:/"_qs);
    QStringList fora;
    for (const QString& bruto : caminhos) {
        const QString c = QString(bruto).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (c.isEmpty() || c.startsWith(u".lumora/"_qs) || c.contains(u"/.lumora/"_qs)) continue;
        const QStringList partes = c.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (partes.isEmpty() || partes.contains(u".."_qs)) continue;
        const bool absoluto = c.startsWith(QLatin1Char('/')) || drive.match(c).hasMatch();
        // An absolute path is cut to its file name, so "C:\proj\src\a.ts" becomes "a.ts" and no
        // outer folder reaches the receipt. A relative one is only tidied: "src//a.ts" becomes
        // "src/a.ts".
        const QString seguro = absoluto ? partes.last() : partes.join(QLatin1Char('/'));
        if (!fora.contains(seguro)) fora << seguro;
    }
    return fora;
}

// Needed because one side may have been cut to its name: "a.ts" equals "src/a.ts". The slash in
// the comparison keeps "ba.ts" from matching "a.ts".
bool mesmoArquivo(const QString& a, const QString& b) {
    return a == b || a.endsWith(u"/"_qs + b) || b.endsWith(u"/"_qs + a);
}

} // namespace

bool _temOrdemDeAcao(const QString& pedido) {
    return temOrdemDeAcao(colapsar(pedido));
}

bool _exigeAlteracaoNoPedido(const QString& pedido) {
    return exigeAlteracaoNoPedido(colapsar(pedido));
}

// An order outweighs a question: "Por que falha? Corrija o teste." is no consultation. Empty text
// is not one either.
bool ehConsulta(const QString& pedido) {
    const QString t = colapsar(pedido);
    if (t.isEmpty() || temOrdemDeAcao(t)) return false;
    return t.contains(QLatin1Char('?')) || kMarcadorDeConsulta().match(t).hasMatch() ||
           kPedidoDeAnalise().match(t).hasMatch();
}

// Opens a record for a code conversation whose request orders something, and nothing otherwise.
// The record demands an action, and an edit too when the words ask for a change.
std::optional<ExecucaoDaTarefa> iniciar(qint64 agora, bool zu, bool codigo, const QString& pedido) {
    const QString t = colapsar(pedido);
    if (zu || !codigo) return std::nullopt;
    bool ordem = false;
    bool generico = false;
    for (const QString& f : frasesSemPergunta(t)) {
        ordem = ordem || ordemDeAcaoNaFrase(f);
        generico = generico || kPedidoGenericoDeAcao().match(f).hasMatch();
    }
    if (!ordem && !generico) return std::nullopt;
    // A bare "continue" gives way to analysis words anywhere in the request: "Prossiga. Explique o
    // erro." opens no record.
    if (!ordem && kPedidoDeAnalise().match(t).hasMatch()) return std::nullopt;
    return deJson(registroNovo(agora, "analisando", t, u"Executar a ação no projeto desta conversa"_qs, true,
                               exigeAlteracaoNoPedido(t)));
}

// Opens a record because a file is about to change, whatever the request said. With soProtecao an
// edit is demanded only if the request orders one; without it, an edit is always demanded.
ExecucaoDaTarefa iniciarPorAlteracao(qint64 agora, const QString& pedido, bool soProtecao) {
    QString t = colapsar(pedido);
    // Decided on the person's own words, before the default text below replaces an empty request.
    const bool alteracao = soProtecao ? exigeAlteracaoNoPedido(t) : true;
    if (t.isEmpty()) t = u"Alteração de arquivo iniciada pela IA"_qs;
    return deJson(registroNovo(agora, "planejando", t,
                               u"Proteger o conteúdo anterior antes de cada alteração"_qs, false, alteracao));
}

// Starts at "executando" and with exige_acao false, so a mission without any material action gains
// no pending item for that.
ExecucaoDaTarefa iniciarPorAcaoDaMissao(qint64 agora, const QString& pedido) {
    QString t = colapsar(pedido);
    const bool alteracao = exigeAlteracaoNoPedido(t);
    if (t.isEmpty()) t = u"Ação iniciada pela IA na missão longa"_qs;
    return deJson(registroNovo(agora, "executando", t, u"Executar a ação no projeto desta conversa"_qs, false,
                               alteracao));
}

// Reads the state of a background job from the answer of the two tools that report it. Only the
// first line is parsed as JSON; text after it is ignored, and an answer that does not start with
// an object gives nullopt.
std::optional<ProcessoConsultado> processoConsultado(const QString& ferramenta, const QString& saida) {
    if (ferramenta != u"ver_tarefas" && ferramenta != u"ver_trabalhos_em_segundo_plano") return std::nullopt;
    const QString primeira = saida.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!primeira.startsWith(QLatin1Char('{'))) return std::nullopt;
    const auto j = json::tentarLer(primeira);
    if (!j || !j->is_object()) return std::nullopt;
    const Json* e = json::campo(*j, "estado");
    const QString estado = e && e->is_string() ? json::qs(*e) : QString();
    std::optional<qint64> codigo;
    try {
        // A malformed exit code is treated as absent, and the state alone then decides.
        codigo = json::inteiroTruncado(*j, "codigo_saida");
    } catch (const json::ErroDeFormato&) {
    }
    ProcessoConsultado p;
    // "terminou" with code 3 has failed and finished, with code 0 has finished only. A job still
    // running has both flags false.
    p.falhou = estado == u"falhou" || (estado == u"terminou" && codigo && *codigo != 0);
    p.terminou = estado == u"terminou" || estado == u"falhou";
    return p;
}

QString evidenciaDaAcao(const AcaoDaIa& acao) {
    const auto p = processoConsultado(acao.ferramenta(), acao.saida());
    // The query itself may succeed while the job it reports has failed; the evidence then says
    // FALHA.
    const bool ok = acao.ok() && !(p && p->falhou);
    return (ok ? u"OK"_qs : u"FALHA"_qs) + u" · "_qs + acao.rotulo();
}

void registrarAcao(ExecucaoDaTarefa& execucao, const AcaoDaIa& acao, qint64 agora) {
    const bool verificacao = verificacaoParaTeste(acao.detalhe(), acao.ferramenta(), acao.ok(), acao.saida());
    execucao.definir("etapa", verificacao ? "verificando" : "executando");
    // The flag is raised and never lowered here, so one code edit marks the task for good, even if
    // a test follows.
    if (acao.ok() && alteracaoExigeVerificacaoParaTeste(acao.ferramenta(), acao.detalhe()))
        execucao.definir("exige_verificacao", true);
    QStringList evidencias = textos(execucao.toJson(), "evidencias");
    evidencias << evidenciaDaAcao(acao);
    // Keeps the 11 newest lines: a twelfth pushes out the oldest.
    while (evidencias.size() > 11)
        evidencias.removeFirst();
    execucao.definir("evidencias", lista(evidencias));
    execucao.definir("atualizada_em", agora);
}

// Closes the task: audits it, adds what the caller knows about persistence and tools, and writes
// verdict and receipt into the record. The returned audit carries the same pending items as the
// record.
AuditoriaDaTarefa finalizar(ExecucaoDaTarefa& execucao, const QList<AcaoDaIa>& acoes, qint64 agora,
                            const std::optional<QStringList>& arquivosAplicados, bool areaIsoladaNova,
                            const QString& erroDePersistencia, bool ferramentasOferecidas, bool persistido) {
    // A copy taken before any definir call, so the origin, checkpoint and journal read further
    // down are those of the task as it arrived.
    const Json r = execucao.toJson();
    AuditoriaDaTarefa a = auditarExecucao(execucao, acoes);
    const auto diario = diarioConcluido(r);
    bool alteracaoDeCodigo = false;
    if (!diario.isEmpty()) {
        for (const auto& d : diario)
            alteracaoDeCodigo =
                alteracaoDeCodigo || (d.ok && alteracaoExigeVerificacaoParaTeste(d.ferramenta, d.detalhe));
    } else {
        for (const AcaoDaIa& x : acoes)
            alteracaoDeCodigo = alteracaoDeCodigo ||
                                (x.ok() && alteracaoExigeVerificacaoParaTeste(x.ferramenta(), x.detalhe()));
    }
    QStringList pendencias;
    if (!ferramentasOferecidas)
        pendencias << u"O motor ou a API não disponibilizou ferramentas de código."_qs;
    // With nothing persisted, the caller's error text is shown if there is one. The isolated-area
    // test is skipped then, so one cause does not give two pending items.
    if (!persistido) {
        const QString e = erroDePersistencia.trimmed();
        pendencias << (e.isEmpty() ? u"As alterações não foram persistidas no destino real da conversa."_qs
                                   : e);
    } else if (areaIsoladaNova && a.houveAlteracao && (!arquivosAplicados || arquivosAplicados->isEmpty())) {
        pendencias << u"A área isolada não confirmou nenhum arquivo alterado no projeto real."_qs;
    }
    pendencias << a.pendencias;
    semRepetir(pendencias);
    // Handed over means that nothing is pending, a background job was started and no verification
    // passed. A verification that passed makes it "concluida" even with a job started.
    const bool transferida = pendencias.isEmpty() && a.houveSegundoPlano && a.verificacoes.isEmpty();

    QStringList persistidos;
    if (persistido) {
        persistidos = arquivosSeguros(arquivosAplicados.value_or(QStringList{}));
        // Adds edited files that the caller's list lacks. With "src/a.ts" applied, an edit known
        // as "a.ts" is already covered and not listed twice.
        for (const QString& alvo : arquivosSeguros(a.alteracoes)) {
            bool coberto = false;
            for (const QString& p : persistidos)
                coberto = coberto || mesmoArquivo(p, alvo);
            if (!coberto) persistidos << alvo;
        }
    }
    // Pending items come first, so a blocked task is never reported as handed over. The kind on
    // the next line is chosen apart: a code edit stays "alteracao_codigo" even when transferred.
    const char* estado = !pendencias.isEmpty() ? "bloqueada" : transferida ? "transferida" : "concluida";
    const char* tipo = alteracaoDeCodigo ? "alteracao_codigo" : transferida ? "delegacao" : "acao";

    QString handoff;
    const QString origem = json::qs(r.value("origem_retomada_id", Json("")));
    // An identifier is made for a task that is handed over or was itself resumed; otherwise it
    // stays empty in the receipt.
    if (transferida || !origem.isEmpty()) {
        QString checkpoint = u"sem-checkpoint"_qs;
        if (const Json* c = json::campo(r, "checkpoint"); c && c->is_object())
            if (const Json* id = json::campo(*c, "id"); id && id->is_string()) checkpoint = json::qs(*id);
        QString assinatura = u"sem-diario"_qs;
        if (const Json* d = json::campo(r, "diario"); d && d->is_array() && !d->empty())
            if (const Json* s = json::campo(d->back(), "assinatura"); s && s->is_string())
                assinatura = json::qs(*s).left(12);
        // Four parts joined by colons: origin, checkpoint, start of the last journal signature,
        // time. A task with none of the first three at time 1000 gives
        // "local:sem-checkpoint:sem-diario:1000".
        handoff = (origem.isEmpty() ? u"local"_qs : origem) + u":"_qs + checkpoint + u":"_qs + assinatura +
                  u":"_qs + QString::number(agora);
    }
    Json comprovante = {{"estado", estado},
                        {"tipo", tipo},
                        {"persistencia_confirmada", persistido},
                        {"acoes_confirmadas", acoesMateriaisConfirmadas(r, acoes)},
                        {"gerado_em", agora},
                        {"arquivos_persistidos", lista(persistidos)},
                        {"verificacoes", lista(a.verificacoes)},
                        {"falhas", lista(a.falhas)},
                        {"pendencias", lista(pendencias)},
                        {"id_handoff", json::js(handoff)}};
    execucao.definir("pendencias", lista(pendencias));
    execucao.definir("etapa", estado);
    execucao.definir("comprovante", comprovante);
    execucao.definir("atualizada_em", agora);
    QStringList evidencias = textos(execucao.toJson(), "evidencias");
    // The containment test keeps a second call of finalizar from repeating these lines. The limit
    // of 11 is not applied here.
    for (const QString& v : a.verificacoes)
        if (!evidencias.contains(u"Verificado · "_qs + v)) evidencias << u"Verificado · "_qs + v;
    execucao.definir("evidencias", lista(evidencias));

    a.pendencias = pendencias;
    return a;
}

// Writes a receipt for a task closed without an audit: state, failures and pending items are taken
// as the caller gives them, and "etapa" and the evidence stay as they were.
void registrarEncerramento(ExecucaoDaTarefa& execucao, qint64 agora, const QString& estado,
                           const QStringList& falhas, const QStringList& pendencias, bool persistido) {
    const Json r = execucao.toJson();
    const bool verificar = r.value("exige_verificacao", false) == true;
    Json comprovante = {{"estado", json::js(estado)},
                        {"tipo", verificar ? "alteracao_codigo" : "acao"},
                        {"persistencia_confirmada", persistido},
                        {"acoes_confirmadas", acoesMateriaisConfirmadas(r, {})},
                        {"gerado_em", agora},
                        {"arquivos_persistidos", Json::array()},
                        {"verificacoes", Json::array()},
                        {"falhas", lista(falhas)},
                        {"pendencias", lista(pendencias)},
                        {"id_handoff", ""}};
    execucao.definir("comprovante", comprovante);
    execucao.definir("atualizada_em", agora);
}

// Translates the sentences built in this file for display. The record keeps them in Portuguese, so
// they have to be recognised again by their shape.
QString paraPessoa(const QString& texto) {
    // The composed texts: the Portuguese shape (outside parts captured) and its template in the
    // translation tables, whose placeholders take the captured parts in order.
    struct Forma {
        QRegularExpression padrao;
        const char16_t* modelo;
        QStringList marcas;
    };
    // Each shape mirrors a sentence composed in auditarParaTeste or registroNovo. Rewording one
    // there means changing its pattern and model here and its table row, or the text falls through
    // untranslated. The patterns around free text let the dot match line breaks, since a command
    // or detail may span several lines.
    static const QList<Forma> formas = {
        {QRegularExpression(uR"(^A ferramenta (.+) falhou e não foi recuperada\.$)"_qs),
         u"A ferramenta {ferramenta} falhou e não foi recuperada.",
         {u"{ferramenta}"_qs}},
        {QRegularExpression(uR"(^A falha em (\S+) \((.*)\) não foi recuperada\.$)"_qs,
                            QRegularExpression::DotMatchesEverythingOption),
         u"A falha em {ferramenta} ({detalhe}) não foi recuperada.",
         {u"{ferramenta}"_qs, u"{detalhe}"_qs}},
        {QRegularExpression(uR"(^Uma consulta \((.+)\) falhou; isso não impede a conclusão\.$)"_qs),
         u"Uma consulta ({ferramenta}) falhou; isso não impede a conclusão.",
         {u"{ferramenta}"_qs}},
        {QRegularExpression(uR"x(^A consulta "(.*)" falhou; isso não impede a conclusão\.$)x"_qs,
                            QRegularExpression::DotMatchesEverythingOption),
         u"A consulta \"{consulta}\" falhou; isso não impede a conclusão.",
         {u"{consulta}"_qs}},
        {QRegularExpression(uR"(^Atender ao pedido: (.*)$)"_qs,
                            QRegularExpression::DotMatchesEverythingOption),
         u"Atender ao pedido: {pedido}",
         {u"{pedido}"_qs}},
    };
    const QString t = texto.trimmed();
    for (const Forma& f : formas) {
        const QRegularExpressionMatch m = f.padrao.match(t);
        if (!m.hasMatch()) continue;
        // The model is translated before the captured parts go in, because the tables know the
        // sentence with its markers and not with a file name inside.
        QString r = idioma::t(QString::fromUtf16(f.modelo));
        // Captures count from 1 and marcas from 0. "A falha em editar_arquivo (src/a.ts) não foi
        // recuperada." puts editar_arquivo in {ferramenta} and src/a.ts in {detalhe}.
        for (qsizetype i = 0; i < f.marcas.size(); ++i)
            r.replace(f.marcas[i], m.captured(int(i) + 1));
        return r;
    }
    // The fixed texts are keys of the tables themselves.
    return idioma::t(t);
}

} // namespace ConclusaoDeterministica
