#include "core/conversas/status_na_lista.h"
#include "core/registros/models.h"

#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "data/store.h"

#include <QTimer>

namespace status_na_lista {

QString textoDe(StatusNaLista status) {
    switch (status) {
    case StatusNaLista::nenhum:
        return QStringLiteral("StatusNaLista.nenhum");
    case StatusNaLista::concluido:
        return QStringLiteral("StatusNaLista.concluido");
    case StatusNaLista::rodando:
        return QStringLiteral("StatusNaLista.rodando");
    case StatusNaLista::atencao:
        return QStringLiteral("StatusNaLista.atencao");
    case StatusNaLista::falhou:
        return QStringLiteral("StatusNaLista.falhou");
    }
    return {};
}

QSet<QString> conversasQuePrecisamDeVoce(const Tarefas& tarefas, const MissoesLongas& missoes) {
    QSet<QString> ids;
    try {
        for (const Tarefa& t : tarefas.tudo())
            if (t.estado == models::EstadoTarefa::pausada && !t.conversaId.isEmpty() &&
                tarefas.pertenceAContaAtual(t))
                ids.insert(t.conversaId);
        for (const MissaoLonga& m : missoes.tudo()) {
            const bool espera = m.estado == EstadoMissaoLonga::pausada ||
                                m.estado == EstadoMissaoLonga::limiteAtingido ||
                                m.estado == EstadoMissaoLonga::aguardandoContinuacao;
            // A mission is filtered by whether its conversation is visible, a task by whether it
            // belongs to the current account.
            if (espera && !m.conversaId.isEmpty() && tarefas.conversaVisivel(m.conversaId))
                ids.insert(m.conversaId);
        }
    } catch (...) {
        // What was gathered so far still counts.
    }
    return ids;
}

QList<std::pair<QString, ResumoDaPasta>>
resumoPorPasta(const QHash<QString, StatusNaLista>& marcas, const MapaDeTrabalho& trabalho,
               const std::function<QString(const QString&)>& pastaDe) {
    QList<std::pair<QString, ResumoDaPasta>> pastas;
    // Holds positions in `pastas`, not references, because a later append may move the elements.
    // For the same reason a reference from entrada() is used only until the next call.
    QHash<QString, qsizetype> posicao;
    QSet<QString> comStatus;
    auto entrada = [&](const QString& pasta) -> ResumoDaPasta& {
        auto it = posicao.find(pasta);
        if (it == posicao.end()) {
            it = posicao.insert(pasta, pastas.size());
            pastas.append({pasta, ResumoDaPasta{}});
        }
        return pastas[*it].second;
    };
    for (auto it = marcas.begin(); it != marcas.end(); ++it) {
        const QString pasta = pastaDe(it.key());
        if (pasta.isEmpty()) continue;
        ResumoDaPasta& r = entrada(pasta);
        // A folder's first mark is taken as it is; later ones replace it only when more urgent by
        // enum order. Marks concluido, falhou, rodando (1, 4, 2) leave falhou.
        if (!comStatus.contains(pasta) || static_cast<int>(it.value()) > static_cast<int>(r.status))
            r.status = it.value();
        comStatus.insert(pasta);
    }
    for (auto it = trabalho.begin(); it != trabalho.end(); ++it) {
        if (it.value() != TrabalhoNaLista::rodando) continue;
        const QString pasta = pastaDe(it.key());
        if (pasta.isEmpty()) continue;
        ResumoDaPasta& r = entrada(pasta);
        r.rodando += 1;
        // Only a folder that got no mark in the first loop takes rodando here; for the others just
        // the count grows.
        if (!comStatus.contains(pasta)) {
            r.status = StatusNaLista::rodando;
            comStatus.insert(pasta);
        }
    }
    QList<std::pair<QString, ResumoDaPasta>> resultado;
    for (const auto& p : pastas)
        if (comStatus.contains(p.first)) resultado.append(p);
    return resultado;
}

} // namespace status_na_lista

void StatusDasConversas::vigiar(const QList<QObject*>& fontes, FuncaoConversaAberta conversaAberta,
                                FuncaoTrabalho trabalho, FuncaoPrecisam precisam) {
    // Must come before the assignments, since it empties the three functions. It also drops the
    // old connections, so a restart does not leave a source connected twice.
    deixarDeVigiar();
    _conversaAberta = std::move(conversaAberta);
    _trabalho = std::move(trabalho);
    _precisam = std::move(precisam);
    for (QObject* fonte : fontes) {
        if (!fonte) continue;
        // The sources are known only as QObject, so the signal is looked up by its signature at
        // run time; an object without it is skipped, as is a null one.
        const int indice = fonte->metaObject()->indexOfSignal("mudou()");
        if (indice < 0) continue;
        const int destino = metaObject()->indexOfMethod("_agendar()");
        _ligacoes.append(QMetaObject::connect(fonte, indice, this, destino));
    }
    // Takes the first observation without waiting for a source to notify.
    _agendar();
}

void StatusDasConversas::deixarDeVigiar() {
    for (const auto& l : _ligacoes)
        disconnect(l);
    _ligacoes.clear();
    // A timer already queued finds the flag down and does nothing.
    _recalculoPendente = false;
    _conversaAberta = nullptr;
    _trabalho = nullptr;
    _precisam = nullptr;
}

void StatusDasConversas::_agendar() {
    if (_recalculoPendente) return;
    _recalculoPendente = true;
    // After the current event's synchronous work, so a burst gives one recomputation.
    QTimer::singleShot(0, this, [this] {
        // After a restart two timers may be queued: the first one to fire recomputes and lowers
        // the flag, so the second finds nothing to do.
        if (_recalculoPendente) _recalcular();
    });
}

void StatusDasConversas::_recalcular() {
    // Lowered before the reads, so a notification that arrives during them schedules another round
    // instead of being lost.
    _recalculoPendente = false;
    ++_contagemDeRecalculos;
    try {
        if (!_trabalho || !_conversaAberta || !_precisam) return;
        const MapaDeTrabalho trabalho = _trabalho();
        const std::optional<QString> aberta = _conversaAberta();
        const QSet<QString> precisam = _precisam();
        if (observar(trabalho, aberta, precisam)) Q_EMIT mudou();
    } catch (...) {
        // The marks stay as they were until the next notification.
    }
}

bool StatusDasConversas::observar(const MapaDeTrabalho& trabalho, const std::optional<QString>& aberta,
                                  const QSet<QString>& precisam) {
    bool mudou = false;
    // remove() answers whether the id was there, so taking out an absent id does not count as a
    // change.
    auto tirar = [&](QSet<QString>& conjunto, const QString& id) { mudou |= conjunto.remove(id); };
    auto por = [&](QSet<QString>& conjunto, const QString& id) {
        if (!conjunto.contains(id)) {
            conjunto.insert(id);
            mudou = true;
        }
    };
    // Remembered ids are included because a conversation may simply vanish from `trabalho`; it
    // then reads as parado, and its finish is still noticed.
    QSet<QString> ids;
    for (auto it = _lembrado.begin(); it != _lembrado.end(); ++it)
        ids.insert(it.key());
    for (auto it = trabalho.begin(); it != trabalho.end(); ++it)
        ids.insert(it.key());
    const QString idAberto = aberta.value_or(QString());
    for (const QString& id : std::as_const(ids)) {
        const TrabalhoNaLista antes = _lembrado.value(id, TrabalhoNaLista::parado);
        const TrabalhoNaLista agora = trabalho.value(id, TrabalhoNaLista::parado);
        if (agora == TrabalhoNaLista::rodando) {
            // A new run starts clean: the old finish is no longer news, and a later failure or
            // need shows again even if the previous one was seen.
            tirar(_concluidasNaoLidas, id);
            tirar(_falhasVistas, id);
            tirar(_necessidadesVistas, id);
        } else if (antes == TrabalhoNaLista::rodando && agora == TrabalhoNaLista::parado && id != idAberto) {
            // Only rodando to parado is a finish; rodando to falhou is not. The open conversation
            // is skipped because the person is already looking at it.
            por(_concluidasNaoLidas, id);
        }
        if (agora != TrabalhoNaLista::falhou) tirar(_falhasVistas, id);
    }
    // Needs that went away change no mark: not counted.
    _necessidadesVistas.removeIf([&](const QString& id) { return !precisam.contains(id); });
    // Having a conversation open counts as seeing its finish, its failure and its need.
    if (!idAberto.isEmpty()) {
        tirar(_concluidasNaoLidas, idAberto);
        if (trabalho.value(idAberto, TrabalhoNaLista::parado) == TrabalhoNaLista::falhou)
            por(_falhasVistas, idAberto);
        if (precisam.contains(idAberto)) por(_necessidadesVistas, idAberto);
    }
    // Replaced only after the loop above has compared against it. Parado is not stored, since a
    // missing id already reads as parado.
    _lembrado.clear();
    for (auto it = trabalho.begin(); it != trabalho.end(); ++it)
        if (it.value() != TrabalhoNaLista::parado) _lembrado.insert(it.key(), it.value());
    return mudou;
}

StatusNaLista StatusDasConversas::de(const QString& id, TrabalhoNaLista trabalho, bool precisa) const {
    // The first test that holds wins. A failure already seen falls through, so with an open wait
    // it gives atencao and otherwise, with no need or unread finish, nenhum. An open wait outranks
    // running work, but `precisa` is tested after it: a running conversation with a paused task
    // shows rodando.
    if (trabalho == TrabalhoNaLista::falhou && !_falhasVistas.contains(id)) return StatusNaLista::falhou;
    if (aguardando(id)) return StatusNaLista::atencao;
    if (trabalho == TrabalhoNaLista::rodando) return StatusNaLista::rodando;
    if (precisa && !_necessidadesVistas.contains(id)) return StatusNaLista::atencao;
    if (_concluidasNaoLidas.contains(id)) return StatusNaLista::concluido;
    return StatusNaLista::nenhum;
}

QHash<QString, StatusNaLista> StatusDasConversas::todos(const MapaDeTrabalho& trabalho,
                                                        const QSet<QString>& precisam) const {
    // Collects every id that could have a mark; for one found in none of these four places de()
    // would answer nenhum.
    QSet<QString> ids = precisam;
    ids.unite(_concluidasNaoLidas);
    for (auto it = trabalho.begin(); it != trabalho.end(); ++it)
        ids.insert(it.key());
    for (auto it = _esperas.begin(); it != _esperas.end(); ++it)
        ids.insert(it.key());
    QHash<QString, StatusNaLista> marcas;
    for (const QString& id : std::as_const(ids)) {
        const StatusNaLista s = de(id, trabalho.value(id, TrabalhoNaLista::parado), precisam.contains(id));
        if (s != StatusNaLista::nenhum) marcas.insert(id, s);
    }
    return marcas;
}

int StatusDasConversas::concluidasNaoLidas(const QList<QString>& ids) const {
    int n = 0;
    for (const QString& id : ids)
        if (_concluidasNaoLidas.contains(id)) ++n;
    return n;
}

void StatusDasConversas::_abrirEspera(const QString& id) {
    // A count rather than a flag: with two questions open at once, closing one leaves 1 and the
    // conversation still waits.
    _esperas[id] += 1;
    Q_EMIT mudou();
}

void StatusDasConversas::_fecharEspera(const QString& id) {
    auto it = _esperas.find(id);
    if (it != _esperas.end() && --(*it) <= 0) _esperas.erase(it);
    Q_EMIT mudou();
}
