// The task record's stored form, the two catalogue files and loading them at start.

#include "core/tarefas/tarefas.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/diagnostico/log_local.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/git/fluxo_git.h"
#include "core/tarefas/paralelas_execucao_unica.h"
#include "core/texto/redator.h"
#include "data/db.h"
#include "data/store.h"
#include "plataforma/pastas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// This program's own JSON file: more than this is not one of ours.
constexpr qint64 kTetoDoArquivo = 16 << 20;

// A missing key and a JSON null both read as empty. Other kinds go through formaDeTexto, so this
// helper does not refuse a value for its kind.
QString textoOuVazio(const Json& m, const char* chave) {
    const auto it = m.find(chave);
    if (it == m.end() || it->is_null()) return {};
    return json::formaDeTexto(*it);
}

// The default stands in only for a missing or null key. A text that was stored empty does not get
// it.
QString textoOu(const Json& m, const char* chave, const QString& padrao) {
    const auto it = m.find(chave);
    if (it == m.end() || it->is_null()) return padrao;
    return json::formaDeTexto(*it);
}

// A number truncated to an integer, or none when missing or null; another kind is a format error.
std::optional<qint64> numero(const Json& m, const char* chave) {
    return json::inteiroTruncado(m, chave);
}

// Keeps the first of each repeated text and the order of the rest: a, b, a gives a, b.
QStringList semRepetir(const QStringList& lista) {
    QStringList unicas;
    for (const QString& f : lista)
        if (!unicas.contains(f)) unicas << f;
    return unicas;
}

// A value that is not an array gives an empty list, not an error. Callers that must tell "no list"
// from "empty list" check for the key before calling.
QStringList listaDeTextos(const Json& valor) {
    QStringList l;
    if (!valor.is_array()) return l;
    for (const Json& e : valor)
        l << json::formaDeTexto(e);
    return l;
}

// The keys written here are the ones areaDeJson demands. Renaming or dropping one on this side
// alone makes every stored area read back as none.
Json paraJson(const AreaGitParalela& a) {
    Json j = Json::object();
    j["id"] = json::js(a.id);
    j["origem"] = json::js(a.origem);
    j["caminho"] = json::js(a.caminho);
    j["branch"] = json::js(a.branch);
    j["branch_base"] = json::js(a.branchBase);
    j["commit_base"] = json::js(a.commitBase);
    return j;
}

// All or nothing: one missing key, one value that is not a string, or one name that fails the
// checks below gives none, so a task never carries a half-filled area.
std::optional<AreaGitParalela> areaDeJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    for (const char* chave : {"id", "origem", "caminho", "branch", "branch_base", "commit_base"}) {
        const auto it = j.find(chave);
        if (it == j.end() || !it->is_string()) return std::nullopt;
    }
    AreaGitParalela a;
    a.id = json::qs(j["id"]);
    a.origem = json::qs(j["origem"]);
    a.caminho = json::qs(j["caminho"]);
    a.branch = json::qs(j["branch"]);
    a.branchBase = json::qs(j["branch_base"]);
    a.commitBase = json::qs(j["commit_base"]);
    // A full Git object name has 40 hex digits with SHA-1 and 64 with SHA-256. A shortened one,
    // say 7 digits, is refused. Being static, the pattern is compiled only once.
    static const QRegularExpression commit(u"^([0-9a-fA-F]{40}|[0-9a-fA-F]{64})$"_s);
    if (!FluxoGit::nomeDeBranchValido(a.branch) || !FluxoGit::nomeDeBranchValido(a.branchBase) ||
        !commit.match(a.commitBase).hasMatch())
        return std::nullopt;
    return a;
}

// Inverts nomeDe by trying each state in turn. A state added to the enum must be added here too,
// or its stored name is not recognised and Tarefa::fromJson falls back to parada.
std::optional<models::EstadoTarefa> estadoDeNome(const QString& nome) {
    using models::EstadoTarefa;
    for (auto e : {EstadoTarefa::rodando, EstadoTarefa::pausada, EstadoTarefa::terminou, EstadoTarefa::falhou,
                   EstadoTarefa::parada})
        if (models::nomeDe(e) == nome) return e;
    return std::nullopt;
}

// The mark comes on top of kSaidaGuardada, so a cut text is longer than that limit by the length
// of this line.
const QString kCorte = u"[... início cortado ...]\n"_s;

} // namespace

namespace tarefas {

// Keeps the end of the text, where the latest output is. Cutting twice changes nothing: a cut text
// is over the limit by just the mark, so the second pass drops the old mark and puts the same one
// back.
QString cortarSaida(QString texto) {
    if (texto.size() <= kSaidaGuardada) return texto;
    return kCorte + texto.right(kSaidaGuardada);
}

// Running tasks come first, then paused ones, then the rest, and each group keeps the order it had
// in the input.
QList<Tarefa> tarefasParaAcompanhar(const QList<Tarefa>& tarefas, bool incluirAgentes, int limite) {
    // The limit is brought into 0 to 50: 200 becomes 50, and -1 becomes 0, which gives an empty
    // list.
    const int teto = std::clamp(limite, 0, 50);
    QList<Tarefa> rodando, pausadas, outras;
    for (const Tarefa& t : tarefas) {
        if (!incluirAgentes && t.tipo != models::TipoTarefa::comando) continue;
        if (t.estado == models::EstadoTarefa::rodando)
            rodando << t;
        else if (t.estado == models::EstadoTarefa::pausada)
            pausadas << t;
        else
            outras << t;
    }
    QList<Tarefa> todas = rodando + pausadas + outras;
    // The cut comes after the grouping, so ended tasks are the first to fall off and a running one
    // is lost only when the running ones alone exceed the limit.
    if (todas.size() > teto) todas.resize(teto);
    return todas;
}

} // namespace tarefas

// An empty text leaves the time of the last output alone. Once the output has been cut it stays
// over the limit because of the mark, so each later write cuts again; the old mark falls off with
// the oldest text and exactly one remains at the top.
void Tarefa::escrever(const QString& texto) {
    if (!texto.isEmpty()) ultimaSaida = relogio::agoraMs();
    saida += texto;
    if (saida.size() > tarefas::kSaidaGuardada) saida = kCorte + saida.right(tarefas::kSaidaGuardada);
}

// Without an end the current time is used, so the value grows from call to call until fim is set.
qint64 Tarefa::duracaoMs() const {
    return fim.value_or(relogio::agoraMs()) - inicio;
}

Json EventoTarefa::toJson() const {
    Json j = Json::object();
    j["tipo"] = json::js(tipo);
    j["rotulo"] = json::js(rotulo);
    // An empty detail is left out, and fromJson reads the missing key as empty again, so nothing
    // is lost.
    if (!detalhe.isEmpty()) j["detalhe"] = json::js(detalhe);
    j["quando"] = quando;
    return j;
}

EventoTarefa EventoTarefa::fromJson(const Json& m) {
    EventoTarefa e;
    e.tipo = textoOuVazio(m, "tipo");
    e.rotulo = textoOuVazio(m, "rotulo");
    e.detalhe = textoOuVazio(m, "detalhe");
    e.quando = numero(m, "quando").value_or(0);
    return e;
}

Json PerfilAgenteSnapshot::toJson() const {
    Json j = Json::object();
    j["id"] = json::js(id);
    j["nome"] = json::js(nome);
    j["cor"] = cor;
    j["descricao"] = json::js(descricao);
    j["modo_modelo"] = modoModelo == ModeloPerfilAgente::fixo ? "fixo" : "herdar";
    j["provedor_id"] = json::js(provedorId);
    j["modelo"] = json::js(modelo);
    // Here "not set" and "set but empty" are different values: the first writes no key, the second
    // writes an empty array. fromJson relies on that difference.
    if (ferramentasPermitidas) {
        Json l = Json::array();
        for (const QString& f : *ferramentasPermitidas)
            l.push_back(json::js(f));
        j["ferramentas_permitidas"] = l;
    }
    j["system_prompt"] = json::js(systemPrompt);
    j["injetar_agents_md"] = injetarAgentsMd;
    return j;
}

PerfilAgenteSnapshot PerfilAgenteSnapshot::fromJson(const Json& m) {
    PerfilAgenteSnapshot p;
    p.id = textoOuVazio(m, "id");
    p.nome = textoOuVazio(m, "nome");
    p.cor = numero(m, "cor").value_or(0xFF5B6CFF);
    p.descricao = textoOuVazio(m, "descricao");
    // Only the exact word "fixo" gives the fixed mode. A missing or unknown value falls back to
    // inheriting.
    p.modoModelo = textoOuVazio(m, "modo_modelo") == u"fixo" ? ModeloPerfilAgente::fixo : ModeloPerfilAgente::herdar;
    p.provedorId = textoOuVazio(m, "provedor_id");
    p.modelo = textoOuVazio(m, "modelo");
    // The key being there is what sets the list, whatever its value: a null or a value of another
    // kind gives a set, empty list, while a missing key leaves it unset.
    if (const auto it = m.find("ferramentas_permitidas"); it != m.end())
        p.ferramentasPermitidas = semRepetir(listaDeTextos(*it));
    p.systemPrompt = textoOuVazio(m, "system_prompt");
    const auto it = m.find("injetar_agents_md");
    // Only an explicit false turns this off. Missing, null or a value of another kind leaves it
    // on.
    p.injetarAgentsMd = !(it != m.end() && it->is_boolean() && !it->get<bool>());
    return p;
}

// Redaction works on copies, so the task in memory keeps its full text. A task read back from the
// catalogue has only the redacted title and command.
Json Tarefa::toJson() const {
    Json j = Json::object();
    j["id"] = json::js(id);
    // The catalogue keeps no secret a command or an answer printed: tokens, passwords and
    // keys are stored as the redactor's mark (the running command keeps its own file).
    j["titulo"] = json::js(RedatorDeSegredos::redigir(titulo));
    j["comando"] = json::js(RedatorDeSegredos::redigir(comando));
    j["conversa_id"] = json::js(conversaId);
    j["dono_local"] = json::js(donoLocal);
    // Optional fields written under an "if" leave no key when unset, and fromJson reads the
    // missing key as unset or as the member's default.
    if (limitesAdmitidos) j["limites_admitidos"] = limitesAdmitidos->toJson();
    if (niceSolicitado) j["nice_solicitado"] = *niceSolicitado;
    j["remota"] = remota;
    if (destinoSsh)
        j["ssh"] = Json{{"host", json::utf8(destinoSsh->host)},
                        {"usuario", json::utf8(destinoSsh->usuario)},
                        {"porta", destinoSsh->porta}};
    j["tipo"] = json::js(models::nomeDe(tipo));
    j["conversa_filha_id"] = json::js(conversaFilhaId);
    j["modelo"] = json::js(modelo);
    j["estado"] = json::js(models::nomeDe(estado));
    // The exit code, the end and the pid are always written, as null when there is none. numero()
    // reads null as none, so an exit code of 0 stays distinct from no exit code.
    j["codigo_saida"] = codigoDeSaida ? Json(*codigoDeSaida) : Json(nullptr);
    j["inicio"] = inicio;
    j["fim"] = fim ? Json(*fim) : Json(nullptr);
    j["pid"] = pid ? Json(*pid) : Json(nullptr);
    if (inicioDoPid) j["pid_inicio"] = *inicioDoPid;
    if (!marcaDaArvore.isEmpty()) j["marca_arvore"] = json::js(marcaDaArvore);
    j["saida_arquivo"] = json::js(saidaArquivo);
    j["estado_arquivo"] = json::js(estadoArquivo);
    j["pasta_trabalho"] = json::js(pastaDeTrabalho);
    if (areaGit) j["area_paralela"] = paraJson(*areaGit);
    if (aguardandoVaga) j["aguardando_vaga"] = true;
    j["politica_rede"] = json::js(politicaRede);
    j["nivel_isolamento"] = json::js(nivelIsolamento);
    j["mecanismo_isolamento"] = json::js(mecanismoIsolamento);
    j["diagnostico_isolamento"] = json::js(diagnosticoIsolamento);
    j["alvo_isolamento"] = json::js(alvoIsolamento);
    j["escopo"] = json::js(escopo);
    j["orcamento_tokens"] = orcamentoTokens;
    j["tokens_usados"] = tokensUsados;
    if (perfilAgente) j["perfil_agente"] = perfilAgente->toJson();
    if (ferramentasHerdadas) {
        Json l = Json::array();
        for (const QString& f : *ferramentasHerdadas)
            l.push_back(json::js(f));
        j["ferramentas_herdadas"] = l;
    }
    if (revisaoSoLeitura) j["revisao_so_leitura"] = true;
    Json p = Json::object();
    for (auto it = permissoesHerdadas.cbegin(); it != permissoesHerdadas.cend(); ++it)
        p[json::utf8(it.key())] = json::js(it.value());
    j["permissoes_herdadas"] = p;
    Json e = Json::array();
    // The event is taken by value on purpose: its detail is replaced by the redacted one just for
    // the file, and the task's own list stays as it was.
    for (EventoTarefa ev : eventos) {
        ev.detalhe = RedatorDeSegredos::redigir(ev.detalhe);
        e.push_back(ev.toJson());
    }
    j["eventos"] = e;
    // Only a worker's output goes into the record. For a command the record holds the path in
    // saida_arquivo instead.
    if (tipo == models::TipoTarefa::agente) j["saida"] = json::js(RedatorDeSegredos::redigir(saida));
    return j;
}

// Reading is lenient for most fields, but a number field of the wrong kind throws from numero().
// The callers read the whole file under one try, so such a record stops the reading of those after
// it.
Tarefa Tarefa::fromJson(const Json& m) {
    if (!m.is_object()) throw json::ErroDeFormato("a tarefa não é um objeto");
    Tarefa t;
    t.id = textoOuVazio(m, "id");
    t.titulo = textoOuVazio(m, "titulo");
    t.comando = textoOuVazio(m, "comando");
    t.conversaId = textoOuVazio(m, "conversa_id");
    // Unlike the text fields above, the owner is taken only from a real string; a number here is
    // ignored rather than turned into text.
    if (const auto it = m.find("dono_local"); it != m.end() && it->is_string()) t.donoLocal = json::qs(*it);
    if (const auto it = m.find("limites_admitidos"); it != m.end())
        t.limitesAdmitidos = LimitesTarefaLonga::deJson(*it);
    if (const auto it = m.find("nice_solicitado");
        it != m.end() && (it->is_number_integer() || it->is_number_unsigned())) {
        const qint64 v = it->get<qint64>();
        // A value outside 10 to 19 is dropped, not brought into range: 19 is kept, while 5 or 20
        // leaves the field unset.
        if (v >= 10 && v <= 19) t.niceSolicitado = int(v);
    }
    if (const auto it = m.find("remota"); it != m.end() && it->is_boolean()) t.remota = it->get<bool>();
    if (const auto it = m.find("ssh"); it != m.end() && it->is_object()) {
        DestinoSsh d;
        d.host = textoOuVazio(*it, "host");
        d.usuario = textoOuVazio(*it, "usuario");
        d.porta = int(numero(*it, "porta").value_or(22));
        // A destination without a host is no destination, so the field stays unset. A missing port
        // has already become 22, the standard SSH port.
        if (!d.host.isEmpty()) t.destinoSsh = d;
    }
    t.tipo = textoOuVazio(m, "tipo") == u"agente" ? models::TipoTarefa::agente : models::TipoTarefa::comando;
    t.conversaFilhaId = textoOuVazio(m, "conversa_filha_id");
    t.modelo = textoOuVazio(m, "modelo");
    // An unknown state reads as stopped, so a task is treated as running only when the record
    // plainly says so.
    t.estado = estadoDeNome(textoOuVazio(m, "estado")).value_or(models::EstadoTarefa::parada);
    if (const auto c = numero(m, "codigo_saida")) t.codigoDeSaida = int(*c);
    t.inicio = numero(m, "inicio").value_or(0);
    t.fim = numero(m, "fim");
    t.pid = numero(m, "pid");
    if (const auto it = m.find("pid_inicio"); it != m.end() && it->is_number_integer() && it->get<qint64>() > 0)
        t.inicioDoPid = quint64(it->get<qint64>());
    t.marcaDaArvore = textoOuVazio(m, "marca_arvore");
    t.saidaArquivo = textoOuVazio(m, "saida_arquivo");
    t.estadoArquivo = textoOuVazio(m, "estado_arquivo");
    t.pastaDeTrabalho = textoOuVazio(m, "pasta_trabalho");
    if (const auto it = m.find("area_paralela"); it != m.end()) t.areaGit = areaDeJson(*it);
    // This flag is not stored; it follows from the area. An area refused by areaDeJson therefore
    // also clears it.
    t.areaParalela = t.areaGit.has_value();
    if (const auto it = m.find("aguardando_vaga"); it != m.end() && it->is_boolean())
        t.aguardandoVaga = it->get<bool>();
    // These three have a default for records that lack the key, unlike the diagnosis and target
    // below, which just stay empty.
    t.politicaRede = textoOu(m, "politica_rede", u"permissoes"_s);
    t.nivelIsolamento = textoOu(m, "nivel_isolamento", u"monitorado"_s);
    t.mecanismoIsolamento = textoOu(m, "mecanismo_isolamento", u"monitor Lumora"_s);
    t.diagnosticoIsolamento = textoOuVazio(m, "diagnostico_isolamento");
    t.alvoIsolamento = textoOuVazio(m, "alvo_isolamento");
    t.escopo = textoOuVazio(m, "escopo");
    // Derived from the scope and not stored, so the two cannot disagree after loading.
    t.comEscopo = !t.escopo.isEmpty();
    t.orcamentoTokens = numero(m, "orcamento_tokens").value_or(0);
    t.tokensUsados = numero(m, "tokens_usados").value_or(0);
    if (const auto it = m.find("perfil_agente"); it != m.end() && it->is_object())
        t.perfilAgente = PerfilAgenteSnapshot::fromJson(*it);
    if (const auto it = m.find("ferramentas_herdadas"); it != m.end())
        t.ferramentasHerdadas = semRepetir(listaDeTextos(*it));
    if (const auto it = m.find("revisao_so_leitura"); it != m.end() && it->is_boolean())
        t.revisaoSoLeitura = it->get<bool>();
    if (const auto it = m.find("permissoes_herdadas"); it != m.end() && it->is_object())
        for (auto p = it->begin(); p != it->end(); ++p)
            t.permissoesHerdadas.insert(QString::fromStdString(p.key()), json::formaDeTexto(p.value()));
    if (const auto it = m.find("eventos"); it != m.end() && it->is_array())
        for (const Json& e : *it)
            if (e.is_object()) t.eventos.append(EventoTarefa::fromJson(e));
    const QString saida = textoOuVazio(m, "saida");
    // Going through escrever applies the size limit to the stored text as well, but it also stamps
    // the time of the last output, which is why that is cleared next.
    if (!saida.isEmpty()) t.escrever(saida);
    // Reading back is no new output.
    t.ultimaSaida.reset();
    return t;
}

// ---- The catalogue

struct Tarefas::RodadaDeGravacao {
    std::shared_ptr<SinalDeFim> fim = std::make_shared<SinalDeFim>();
    // Set before fim is completed, so whoever wakes from the wait can read it at once. Null means
    // the round was written.
    std::exception_ptr falha;
};

QString Tarefas::pastaDasTarefas() {
    QString suporte = pastas::suporteDoApp();
    // Without an application folder the tasks go to a temporary one. The process id in its name
    // keeps two such processes running together out of each other's files.
    if (suporte.isEmpty())
        suporte = QDir::tempPath() + u"/lumora-tasks-test-"_s + QString::number(QCoreApplication::applicationPid());
    const QString pasta = suporte + u"/tasks"_s;
    // Done on every call, so callers can open or write files under the returned path without
    // creating the folder first.
    QDir().mkpath(pasta);
    // Commands, their outputs and the catalogue are the person's alone.
    pastas::tornarPrivada(pasta);
    return pasta;
}

// Returns once a write begun after this call has ended, and rethrows that write's failure. For
// example, one request while idle starts round 1; two more during round 1 share round 2, so three
// requests cost two writes.
QCoro::Task<> Tarefas::persistir() {
    // Writes asked for while one runs join the next one: it writes the list as it is then.
    if (!_proximaGravacao) _proximaGravacao = std::make_shared<RodadaDeGravacao>();
    // A copy of our own is needed: the chain moves _proximaGravacao away when it starts the round,
    // while this caller still has to wait on it.
    const auto minha = _proximaGravacao;
    if (!_cadeiaDeGravacao) {
        // Set before the chain is queued, not when it starts, so a second request in the same turn
        // does not queue a second chain.
        _cadeiaDeGravacao = true;
        // The object comes in as a parameter because a coroutine keeps its parameters in its own
        // frame. A capture would live in the lambda object, which can be gone by the time the
        // coroutine resumes.
        auto cadeia = [](Tarefas* eu) -> QCoro::Task<> {
            while (eu->_proximaGravacao) {
                // The round is taken out before the list is read. A request that arrives during
                // the write then opens a new round instead of joining one whose contents are
                // already fixed.
                eu->_gravacaoEmCurso = std::exchange(eu->_proximaGravacao, nullptr);
                const auto rodada = eu->_gravacaoEmCurso;
                try {
                    co_await eu->_persistirAgora();
                } catch (...) {
                    // The failure is kept in the round for its waiters and the loop goes on, so
                    // one failed write does not hold up the next round.
                    rodada->falha = std::current_exception();
                    depuracao::escrever(u"[tarefas] falha ao persistir: "_s + depuracao::textoDoErro(rodada->falha));
                }
                // Reached after success and after failure alike; without it the callers of a
                // failed round would wait forever.
                rodada->fim->completar();
            }
            eu->_gravacaoEmCurso.reset();
            // There is no suspension between the loop's last check and this line, so a request
            // cannot slip in between and be left without a chain to serve it.
            eu->_cadeiaDeGravacao = false;
        };
        // The chain starts on the next turn of the event loop, so every write asked for in
        // this turn is made by its first one; it never fails.
        QMetaObject::invokeMethod(
            this, [this, cadeia] { [[maybe_unused]] auto emCurso = cadeia(this); }, Qt::QueuedConnection);
    }
    co_await minha->fim->aguardar();
    // Each caller that joined the round gets the same failure.
    if (minha->falha) std::rethrow_exception(minha->falha);
}

// The catalogue's files are written on a worker (a flush on a busy disk would hold the
// interface), one write at a time; the chain's writes and a task end's own write may be under
// way together, and the one that comes after a newer list was written leaves that one in place.
struct Tarefas::EscritaDoCatalogo {
    QMutex trava;
    quint64 pedidas = 0; // counted on the interface thread
    quint64 gravada = 0; // under trava

    void gravar(quint64 geracao, const QString& pasta, const QByteArray& bc, const QByteArray& ba) {
        // Held across both files, so two writes cannot mix the commands of one list with the
        // workers of another.
        QMutexLocker l(&trava);
        // If write 5 gets the lock before write 4, then 4 finds gravada at 5 and returns without
        // touching the files.
        if (geracao < gravada) return;
        ArquivoAtomico::gravarBytesAgora(pasta + u"/commands.json"_s, bc, 0600);
        ArquivoAtomico::gravarBytesAgora(pasta + u"/agents.json"_s, ba, 0600);
        // Moved on only after both files are written. If either write throws, the generation does
        // not count as stored.
        gravada = geracao;
    }
};

// Writes straight away without joining the chain's rounds. A failure is only logged, so the caller
// goes on and cannot tell that the write failed.
QCoro::Task<> Tarefas::_gravarFimAgora() {
    try {
        co_await _persistirAgora();
    } catch (...) {
        depuracao::escrever(u"[tarefas] falha ao persistir: "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

QCoro::Task<> Tarefas::_persistirAgora() {
    // A catalogue that could not be read, and could not be set aside at loading, is still in
    // place. It is set aside before it gets overwritten; if that throws, nothing is written and
    // the path stays pending for the next attempt.
    if (_estadoInvalidoPendente) {
        if (QFile::exists(*_estadoInvalidoPendente)) co_await ArquivoAtomico::preservarInvalido(*_estadoInvalidoPendente);
        _estadoInvalidoPendente.reset();
    }
    if (!_escritaDoCatalogo) _escritaDoCatalogo = std::make_shared<EscritaDoCatalogo>();
    // The bytes are made here, before the worker starts, so the worker never reads _tarefas while
    // the interface thread changes it.
    auto [bc, ba] = _bytesDoCatalogo();
    // The number is taken with no suspension after the bytes were made, so a higher number always
    // means a list at least as new. The worker shares ownership of the writer, which keeps the
    // lock alive until it is done.
    co_await nucleo::executar([escrita = _escritaDoCatalogo, geracao = ++_escritaDoCatalogo->pedidas,
                               pasta = pastaDasTarefas(), bc = std::move(bc), ba = std::move(ba)](
                                  nucleo::Andamento&) { escrita->gravar(geracao, pasta, bc, ba); });
}

std::pair<QByteArray, QByteArray> Tarefas::_bytesDoCatalogo() const {
    Json comandos = Json::array();
    Json agentes = Json::array();
    for (const Tarefa& t : std::as_const(_tarefas))
        (t.tipo == models::TipoTarefa::agente ? agentes : comandos).push_back(t.toJson());
    // The list is newest first; the files keep creation order.
    std::reverse(comandos.begin(), comandos.end());
    std::reverse(agentes.begin(), agentes.end());
    return {json::bytes(Json{{"versao", 1}, {"tarefas", comandos}}),
            json::bytes(Json{{"versao", 1}, {"tarefas", agentes}})};
}

namespace {

// The map elements of the file's "tarefas" list; throws on anything malformed.
QList<Tarefa> lerCatalogo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) throw json::ErroDeFormato("não consegui ler " + caminho.toStdString());
    // The read is bounded by kTetoDoArquivo, 16 << 20 or 16,777,216 bytes.
    const Json topo = json::ler(nucleo::lerDispositivo(f, kTetoDoArquivo, caminho));
    if (!topo.is_object()) throw json::ErroDeFormato("o catálogo não é um objeto");
    QList<Tarefa> lidas;
    const auto it = topo.find("tarefas");
    // A missing or null list is an empty catalogue, not a damaged one.
    if (it == topo.end() || it->is_null()) return lidas;
    if (!it->is_array()) throw json::ErroDeFormato("\"tarefas\" não é uma lista");
    for (const Json& e : *it) {
        if (!e.is_object()) continue;
        Tarefa t = Tarefa::fromJson(e);
        // A record without an id is skipped quietly, since later steps find tasks by their id.
        if (!t.id.isEmpty()) lidas << t;
    }
    return lidas;
}

} // namespace

QCoro::Task<> Tarefas::carregarComandos() {
    // The start also lets go of the once-only receipts of parallel requests no longer valid.
    ExecucaoUnicaParalela().removerVencidos(relogio::agoraMs() / 1000);
    // Only the commands are taken out, so loading again does not double them and any workers
    // already in the list stay.
    _tarefas.removeIf([](const Tarefa& t) { return t.tipo == models::TipoTarefa::comando; });
    _estadoInvalidoPendente.reset();
    const QString caminho = pastaDasTarefas() + u"/commands.json"_s;
    if (!QFile::exists(caminho)) co_return;
    std::exception_ptr falha;
    try {
        // The whole file is read before the list is touched, so a malformed one adds no tasks at
        // all.
        QList<Tarefa> lidas = lerCatalogo(caminho);
        QStringList rodando;
        for (Tarefa& t : lidas) {
            // The file decides the kind: whatever a record in commands.json says, it is loaded as
            // a command.
            t.tipo = models::TipoTarefa::comando;
            // The instance number is not stored; each loaded task gets a fresh one.
            t.instancia = ++_proximaInstancia;
            if (t.estado == models::EstadoTarefa::rodando) rodando << t.id;
            _tarefas.append(t);
        }
        std::stable_sort(_tarefas.begin(), _tarefas.end(),
                         [](const Tarefa& a, const Tarefa& b) { return a.inicio > b.inicio; });
        // Recovery starts only when every task is in the list and sorted. It goes by id because
        // the list may change while each recovery is awaited, which would invalidate a reference
        // into it.
        for (const QString& id : std::as_const(rodando))
            co_await _recuperar(id);
        // An ended task whose tree still ran when this program last stopped has its log
        // redacted once that tree is gone (its view was just read from that log).
        for (const Tarefa& t : std::as_const(_tarefas))
            if (t.tipo == models::TipoTarefa::comando && !t.remota && !t.saidaArquivo.isEmpty() &&
                t.estado != models::EstadoTarefa::rodando && t.estado != models::EstadoTarefa::pausada &&
                QFileInfo::exists(tarefas::arquivoDeRedacaoDevida(t.saidaArquivo)))
                assincrono::soltar(_redigirSaidaDoFim(t.id, true), u"[tarefas] redação devida: "_s);
        Q_EMIT mudou();
    } catch (...) {
        // Only kept here, since C++ does not allow co_await inside a catch block and setting the
        // file aside needs one.
        falha = std::current_exception();
    }
    if (!falha) co_return;
    const QString erro = depuracao::textoDoErro(falha);
    // Marked as pending before the attempt to set the file aside and cleared only once there is a
    // copy. If the attempt fails, _persistirAgora tries again before its first write.
    _estadoInvalidoPendente = caminho;
    Json dados{{"erro", json::utf8(erro)}};
    QString copia;
    try {
        copia = co_await ArquivoAtomico::preservarInvalido(caminho);
    } catch (...) {
        _anfitriao.log().registrar(
            u"tarefas_estado_backup_falhou"_s, u"erro"_s,
            Json{{"erro", json::utf8(depuracao::textoDoErro(std::current_exception()))}});
    }
    if (!copia.isEmpty()) {
        _estadoInvalidoPendente.reset();
        dados["copia_preservada"] = json::utf8(copia);
    }
    _anfitriao.log().registrar(u"tarefas_estado_invalido"_s, u"erro"_s, dados);
    Q_EMIT mudou();
}

// Must run after carregarComandos: it ends with persistir, which writes both files from the list
// in memory, so commands not loaded yet would be missing from the new commands.json.
QCoro::Task<> Tarefas::carregarAgentes() {
    using models::EstadoTarefa;
    _tarefas.removeIf([](const Tarefa& t) { return t.tipo == models::TipoTarefa::agente; });
    // The stored workers, by id (a later record replaces an earlier one), in file order.
    QHash<QString, Tarefa> guardadas;
    QStringList ordem;
    const QString caminho = pastaDasTarefas() + u"/agents.json"_s;
    if (QFile::exists(caminho)) {
        try {
            QFile f(caminho);
            if (!f.open(QIODevice::ReadOnly)) throw json::ErroDeFormato("não consegui ler " + caminho.toStdString());
            const Json topo = json::ler(nucleo::lerDispositivo(f, kTetoDoArquivo, caminho));
            if (!topo.is_object()) throw json::ErroDeFormato("o catálogo não é um objeto");
            const auto it = topo.find("tarefas");
            if (it != topo.end() && !it->is_null()) {
                if (!it->is_array()) throw json::ErroDeFormato("\"tarefas\" não é uma lista");
                for (const Json& e : *it) {
                    if (!e.is_object()) continue;
                    const Tarefa t = Tarefa::fromJson(e);
                    if (t.id.isEmpty() || t.tipo != models::TipoTarefa::agente) continue;
                    // For records a, b, a the order is a, b, while the entry for a holds the data
                    // of its last record.
                    if (!guardadas.contains(t.id)) ordem << t.id;
                    guardadas.insert(t.id, t);
                }
            }
        } catch (...) {
            // What was read so far is kept; the workers are rebuilt from their conversations.
            _anfitriao.log().registrar(
                u"agentes_estado_invalido"_s, u"erro"_s,
                Json{{"erro", json::utf8(depuracao::textoDoErro(std::current_exception()))}});
        }
    }

    // Every worker is rebuilt from its conversation, oldest update first.
    const QList<Conversation> conversas = co_await _anfitriao.db().listConversasEmSegundoPlano();
    QSet<QString> restauradas;
    for (auto c = conversas.crbegin(); c != conversas.crend(); ++c) {
        // A conversation without a parent has no task list to belong to, and a repeated id is
        // restored only once.
        if (c->conversaPaiId.trimmed().isEmpty() || restauradas.contains(c->id)) continue;
        Conversation conversa = *c;
        // The conversation is the main source. The stored record only adds what a conversation
        // does not hold, and may be absent.
        const std::optional<Tarefa> s = guardadas.contains(conversa.id) ? std::optional(guardadas.value(conversa.id))
                                                                        : std::nullopt;
        // Stays like this for cancelled and interrupted workers, and for those found still marked
        // as active below.
        EstadoTarefa estado = EstadoTarefa::parada;
        const QString fundo = conversa.estadoSegundoPlano;
        if (fundo == u"pausada")
            estado = EstadoTarefa::pausada;
        else if (fundo == u"concluida")
            estado = EstadoTarefa::terminou;
        else if (fundo == u"falhou")
            estado = EstadoTarefa::falhou;
        else if (fundo != u"cancelada" && fundo != u"interrompida") {
            // It ran when the program stopped: nothing runs it any more.
            conversa.estadoSegundoPlano = u"interrompida"_s;
            // The end of the task is taken from updatedAt further down, so an interrupted worker
            // ends at the time of this start. Saving the new state means the next start finds it
            // settled and does not move that time again.
            conversa.updatedAt = relogio::agoraMs();
            co_await _anfitriao.db().upsertConversation(conversa);
        }
        const QList<Message> mensagens = co_await _anfitriao.db().listMessages(conversa.id);
        // The first user message becomes the task's command and the last assistant message its
        // output. Either may be missing, which leaves that text empty.
        std::optional<Message> primeira, ultima;
        for (const Message& m : mensagens) {
            if (m.role == u"user" && !primeira) primeira = m;
            if (m.role == u"assistant") ultima = m;
        }
        Tarefa t;
        t.id = conversa.id;
        t.conversaFilhaId = conversa.id;
        t.titulo = conversa.title;
        t.comando = primeira ? primeira->text() : QString();
        t.conversaId = conversa.conversaPaiId;
        t.donoLocal = Store::chaveDasTarefasDaConta(conversa.conta);
        t.tipo = models::TipoTarefa::agente;
        t.estado = estado;
        // The model that gave the last answer wins over the one set in the conversation.
        t.modelo = ultima && !ultima->model.isEmpty() ? ultima->model : conversa.model;
        t.inicio = conversa.createdAt;
        t.fim = conversa.updatedAt;
        // Set directly and not through escrever, so restoring an old answer does not count as new
        // output.
        t.saida = ultima ? ultima->text() : QString();
        // From here on a stored record wins, even with an empty value; the fallbacks serve workers
        // that have no record.
        t.pastaDeTrabalho = s ? s->pastaDeTrabalho : conversa.projeto;
        t.areaGit = s ? s->areaGit : std::nullopt;
        t.areaParalela = t.areaGit.has_value();
        t.politicaRede = s ? s->politicaRede : u"permissoes"_s;
        t.nivelIsolamento = s ? s->nivelIsolamento : u"conversa isolada"_s;
        t.mecanismoIsolamento = s ? s->mecanismoIsolamento : u"conversa técnica Lumora"_s;
        t.alvoIsolamento = s ? s->alvoIsolamento : conversa.projeto;
        t.escopo = s ? s->escopo : t.comando;
        t.orcamentoTokens = s ? s->orcamentoTokens : 0;
        t.tokensUsados = s ? s->tokensUsados : 0;
        // These have no fallback in the conversation: without a record they keep the defaults of a
        // new task.
        if (s) {
            t.perfilAgente = s->perfilAgente;
            t.ferramentasHerdadas = s->ferramentasHerdadas;
            t.revisaoSoLeitura = s->revisaoSoLeitura;
            t.permissoesHerdadas = s->permissoesHerdadas;
            t.eventos = s->eventos;
        }
        // Workers run on this computer: never an SSH task.
        t.remota = false;
        t.instancia = ++_proximaInstancia;
        _tarefas.append(t);
        restauradas.insert(t.id);
    }
    // A parallel task whose worker never started waits for a person to resume it.
    for (const QString& id : std::as_const(ordem)) {
        Tarefa t = guardadas.value(id);
        // Records without a Git area and without a conversation are left out of the list, so the
        // write below drops them from the file too.
        if (restauradas.contains(id) || !t.areaGit) continue;
        // A task that was queued or running becomes paused, since nothing is running it now. One
        // stored as finished, failed or stopped, and not queued, keeps its state.
        if (t.aguardandoVaga || t.estado == EstadoTarefa::rodando) t.estado = EstadoTarefa::pausada;
        t.aguardandoVaga = false;
        t.remota = false;
        t.instancia = ++_proximaInstancia;
        _tarefas.append(t);
    }
    // Newest first across both kinds.
    std::stable_sort(_tarefas.begin(), _tarefas.end(),
                     [](const Tarefa& a, const Tarefa& b) { return a.inicio > b.inicio; });
    // Brings the files in line with the rebuilt list, including the states changed above and the
    // records left out.
    co_await persistir();
    Q_EMIT mudou();
}
