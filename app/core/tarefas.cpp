#include "core/tarefas.h"

#include "core/idioma.h"
#include "core/missao_longa.h"
#include "core/relogio.h"
#include "data/store.h"

#include <QCoro/QCoroTask>

Tarefas& Tarefas::instance() {
    static Tarefas t;
    return t;
}

std::optional<Tarefa> Tarefas::porId(const QString& id) const {
    for (const Tarefa& t : _tarefas)
        if (t.id == id) return t;
    return std::nullopt;
}

bool Tarefas::pertenceAContaAtual(const Tarefa& tarefa) const {
    Store& s = Store::instancia();
    return s.preferenciasCarregadas() && tarefa.donoLocal == s.chaveDoDonoDasTarefas();
}

std::optional<Tarefa> Tarefas::porConversaFilha(const QString& conversaId) const {
    if (conversaId.isEmpty()) return std::nullopt;
    for (const Tarefa& t : _tarefas)
        if (t.conversaFilhaId == conversaId) return t;
    return std::nullopt;
}

QCoro::Task<> Tarefas::registrarEventoDaConversaFilha(QString conversaId, QString tipo, QString rotulo,
                                                      QString detalhe) {
    constexpr qsizetype kEventosGuardados = 200;
    if (conversaId.isEmpty()) co_return;
    for (Tarefa& t : _tarefas) {
        if (t.conversaFilhaId != conversaId) continue;
        t.eventos.append(
            EventoTarefa{std::move(tipo), std::move(rotulo), std::move(detalhe), relogio::agoraMs()});
        if (t.eventos.size() > kEventosGuardados) t.eventos.remove(0, t.eventos.size() - kEventosGuardados);
        Q_EMIT mudou();
        co_return;
    }
}

bool Tarefa::permiteFerramenta(const QString& nome) const {
    if (areaParalela && (nome == u"git_push" || nome == u"abrir_pr")) return false;
    if (ferramentasHerdadas && !ferramentasHerdadas->contains(nome)) return false;
    return true;
}

bool Tarefas::conversaVisivel(const QString& conversaId) const {
    if (conversaId.isEmpty() || !_visivel) return false;
    return _visivel(conversaId);
}

QCoro::Task<> Tarefas::parar(QString id) {
    for (Tarefa& t : _tarefas) {
        if (t.id != id) continue;
        if (t.estado == models::EstadoTarefa::rodando || t.estado == models::EstadoTarefa::pausada) {
            t.estado = models::EstadoTarefa::parada;
            Q_EMIT mudou();
        }
    }
    co_return;
}

QCoro::Task<> Tarefas::pararTudo() {
    QStringList ids;
    for (const Tarefa& t : std::as_const(_tarefas))
        if (t.estado == models::EstadoTarefa::rodando && pertenceAContaAtual(t)) ids << t.id;
    for (const QString& id : std::as_const(ids))
        co_await parar(id);
}

void Tarefas::adotarTarefasConvidadas(const QString& de, const QString& para) {
    const QString chaveDe = Store::chaveDasTarefasDaConta(de);
    const QString chavePara = Store::chaveDasTarefasDaConta(para);
    const bool semDono = de.trimmed().isEmpty();
    bool mudouAlgo = false;
    for (Tarefa& t : _tarefas) {
        if (t.donoLocal != chaveDe && !(semDono && t.donoLocal.isEmpty())) continue;
        t.donoLocal = chavePara;
        mudouAlgo = true;
    }
    if (mudouAlgo) Q_EMIT mudou();
}

void Tarefas::terminar(const QString& id, models::EstadoTarefa estado, std::optional<int> codigoDeSaida) {
    for (Tarefa& t : _tarefas) {
        if (t.id != id) continue;
        t.estado = estado;
        t.codigoDeSaida = codigoDeSaida;
        const Tarefa copia = t;
        Q_EMIT mudou();
        if (_aoTerminar) _aoTerminar(copia);
        return;
    }
}

void Tarefas::_definirParaTeste(QList<Tarefa> tarefas) {
    for (Tarefa& t : tarefas)
        t.instancia = ++_proximaInstancia;
    _tarefas = std::move(tarefas);
    Q_EMIT mudou();
}

void Tarefas::_reiniciarParaTeste() {
    _tarefas.clear();
    _visivel = nullptr;
    _aoTerminar = nullptr;
    _protegendo = false;
    _protecoes = 0;
}

QCoro::Task<> Tarefas::protegerPcPorTravamento() {
    if (_protegendo) co_return;
    QStringList conversas;
    for (const MissaoLonga& m : MissoesLongas::instance().tudo())
        if (m.emAndamento()) conversas << m.conversaId;
    if (conversas.isEmpty()) co_return;
    _protegendo = true;
    ++_protecoes;
    const QString motivo = idioma::t(QStringLiteral("Modo foco ativado para proteger este computador."));
    try {
        for (const QString& c : conversas)
            co_await MissoesLongas::instance().pausar(c, motivo);
    } catch (...) {
    }
    _protegendo = false;
}
