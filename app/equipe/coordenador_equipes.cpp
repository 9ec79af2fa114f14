#include "equipe/coordenador_equipes.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/nucleo/leitura_limitada.h"
#include "plataforma/pastas.h"

#include <QCoro/QCoroSignal>
#include <QFile>

namespace {

constexpr const char* schemaCatalogo = "lumora.agent-teams.v1";
// The teams' catalogue is this program's own JSON; a larger file is not one of ours.
constexpr qint64 kTetoDoCatalogo = 8 << 20;

QString chaveDeInicio(const QString& equipeId, const QString& frenteId) {
    return equipeId + u'/' + frenteId;
}

QString textoDoErro(const std::exception& e) {
    if (const auto* estado = dynamic_cast<const ErroDeEstado*>(&e)) return estado->mensagem();
    return QString::fromUtf8(e.what());
}

} // namespace

QString CoordenadorEquipes::arquivoParaTeste() const {
    return pastas::noSuporte(u"equipes/equipes.json"_qs);
}

PlanoEquipeAgentes* CoordenadorEquipes::_plano(const QString& equipeId) {
    for (auto& p : _equipes)
        if (p.id == equipeId) return &p;
    return nullptr;
}

std::optional<PlanoEquipeAgentes> CoordenadorEquipes::porId(const QString& equipeId) const {
    for (const auto& p : _equipes)
        if (p.id == equipeId) return p;
    return std::nullopt;
}

std::optional<PlanoEquipeAgentes> CoordenadorEquipes::porConversa(const QString& conversaId) const {
    for (const auto& p : _equipes)
        if (p.conversaId == conversaId) return p;
    return std::nullopt;
}

void CoordenadorEquipes::_guardar(PlanoEquipeAgentes plano) {
    if (PlanoEquipeAgentes* existente = _plano(plano.id))
        *existente = std::move(plano);
    else
        _equipes.append(std::move(plano));
}

QCoro::Task<> CoordenadorEquipes::carregar() {
    _equipes.clear();
    const QString caminho = arquivoParaTeste();
    QFile arquivo(caminho);
    if (!arquivo.exists()) co_return;
    bool ilegivel = false;
    try {
        if (!arquivo.open(QIODevice::ReadOnly)) throw ErroDeEstado(arquivo.errorString());
        const Json raiz = json::ler(nucleo::lerDispositivo(arquivo, kTetoDoCatalogo, caminho));
        arquivo.close();
        if (!raiz.is_object() || json::qs(raiz.value("schema", Json())) != QLatin1String(schemaCatalogo))
            throw json::ErroDeFormato("Catálogo de equipes incompatível.");
        const Json* times = json::campo(raiz, "teams");
        if (times && !times->is_array()) throw json::ErroDeFormato("\"teams\" não é uma lista");
        if (times) {
            for (const auto& item : *times) {
                if (!item.is_object()) continue;
                PlanoEquipeAgentes plano = PlanoEquipeAgentes::fromJson(item);
                if (!plano.validar().valido()) continue;
                for (auto& f : plano.frentes)
                    if (f.estado == EstadoFrenteAgente::rodando) f.estado = EstadoFrenteAgente::pausada;
                _guardar(std::move(plano));
            }
        }
    } catch (const std::exception& e) {
        depuracao::escrever(u"[equipes] catálogo ilegível: "_qs + QString::fromUtf8(e.what()));
        ilegivel = true;
    }
    if (ilegivel) {
        _equipes.clear();
        _copiaDoIlegivel = co_await ArquivoAtomico::preservarInvalido(caminho);
    }
    Q_EMIT mudou();
}

QCoro::Task<> CoordenadorEquipes::persistirParaTeste() {
    Json teams = Json::array();
    for (const auto& p : _equipes)
        teams.push_back(p.toJson());
    Json raiz = Json::object();
    raiz["schema"] = schemaCatalogo;
    raiz["teams"] = teams;
    co_await ArquivoAtomico::gravarTexto(arquivoParaTeste(), json::texto(raiz));
}

QCoro::Task<> CoordenadorEquipes::adicionar(PlanoEquipeAgentes plano) {
    const auto validacao = plano.validar();
    if (!validacao.valido()) throw ErroDeEstado(validacao.problemas.join(u' '));
    if (_plano(plano.id)) throw ErroDeEstado(u"Equipe já existe: "_qs + plano.id + u'.');
    if (const auto atual = porConversa(plano.conversaId)) {
        for (const auto& f : atual->frentes)
            if (f.estado == EstadoFrenteAgente::rodando || f.estado == EstadoFrenteAgente::pausada)
                throw ErroDeEstado(u"Esta conversa já possui uma equipe ativa."_qs);
    }
    _equipes.append(std::move(plano));
    co_await persistirParaTeste();
    Q_EMIT mudou();
}

QString CoordenadorEquipes::instrucaoParaTeste(const PlanoEquipeAgentes& plano, const FrenteAgente& frente) {
    QString texto = u"Você é a frente \""_qs + frente.titulo + u"\" de uma equipe Lumora.\n"_qs;
    texto += u"Trabalhe somente no ownership reservado: "_qs + frente.ownership.join(u", "_qs) + u".\n"_qs;
    texto += u"Não altere escopo de outra frente. Faça checkpoint, teste e relate um resumo\n"
             u"curto para o coordenador.\n"
             u"Use ver_equipe_de_agentes para consultar handoffs já registrados e\n"
             u"enviar_mensagem_equipe quando outra frente ou o coordenador precisar receber\n"
             u"progresso, decisão ou localização de artefato.\n"_qs;
    QStringList concluidas;
    for (const auto& d : frente.dependencias)
        if (const FrenteAgente* dep = plano.porId(d))
            concluidas << u"- "_qs + dep->titulo + u": "_qs + dep->resumo;
    if (!concluidas.isEmpty()) texto += u"Dependências concluídas:\n"_qs + concluidas.join(u'\n');
    texto += u'\n';
    return texto.trimmed();
}

QCoro::Task<QList<Tarefa>> CoordenadorEquipes::iniciarProntas(QString equipeId) {
    const PlanoEquipeAgentes* plano = _plano(equipeId);
    if (!plano) throw ErroDeEstado(u"Equipe não encontrada."_qs);
    QList<Tarefa> iniciadas;
    for (const auto& frente : plano->prontas()) {
        const QString chave = chaveDeInicio(equipeId, frente.id);
        // Another start of this team is already handing this front to a worker.
        if (_iniciando.contains(chave)) continue;
        const PlanoEquipeAgentes* atual = _plano(equipeId);
        if (!atual) throw ErroDeEstado(u"Equipe não encontrada."_qs);
        const PlanoEquipeAgentes copia = *atual;
        const FrenteAgente* frenteAtual = copia.porId(frente.id);
        if (!frenteAtual) throw ErroDeEstado(u"Frente não encontrada: "_qs + frente.id + u'.');
        _iniciando.insert(chave);
        Tarefa tarefa;
        try {
            auto iniciando =
                _anfitriao.iniciarTrabalhadorDaFrente(copia, *frenteAtual, instrucaoParaTeste(copia, *frenteAtual));
            tarefa = co_await std::move(iniciando);
        } catch (...) {
            _iniciando.remove(chave);
            throw;
        }
        _iniciando.remove(chave);
        // The map may have been reloaded while the worker started.
        PlanoEquipeAgentes* destino = _plano(equipeId);
        if (!destino) throw ErroDeEstado(u"Equipe não encontrada."_qs);
        destino->iniciar(frente.id, tarefa.id);
        iniciadas.append(tarefa);
        co_await persistirParaTeste();
        Q_EMIT mudou();
    }
    co_return iniciadas;
}

QCoro::Task<> CoordenadorEquipes::registrarMensagem(QString equipeId, MensagemEquipeAgentes mensagem) {
    PlanoEquipeAgentes* plano = _plano(equipeId);
    if (!plano) throw ErroDeEstado(u"Equipe não encontrada."_qs);
    plano->registrarMensagem(mensagem);
    co_await persistirParaTeste();
    Q_EMIT mudou();
}

QCoro::Task<> CoordenadorEquipes::sincronizarTarefa(Tarefa tarefa) {
    PlanoEquipeAgentes* plano = nullptr;
    FrenteAgente* frente = nullptr;
    for (auto& p : _equipes) {
        for (auto& f : p.frentes)
            if (!f.tarefaId.isEmpty() && f.tarefaId == tarefa.id) {
                frente = &f;
                break;
            }
        if (frente) {
            plano = &p;
            break;
        }
    }
    if (!plano || !frente) co_return;
    const QString equipeId = plano->id;
    switch (tarefa.estado) {
    case models::EstadoTarefa::terminou:
        plano->concluir(frente->id, tarefa.saida.isEmpty() ? u"Frente concluída."_qs : tarefa.saida);
        break;
    case models::EstadoTarefa::pausada:
        frente->estado = EstadoFrenteAgente::pausada;
        break;
    case models::EstadoTarefa::parada:
        frente->estado = EstadoFrenteAgente::cancelada;
        break;
    default:
        frente->estado = EstadoFrenteAgente::falhou;
        frente->resumo = tarefa.saida;
        break;
    }
    const bool concluiu = frente->estado == EstadoFrenteAgente::concluida;
    const bool haProntas = !plano->prontas().isEmpty();
    plano->tocar();
    co_await persistirParaTeste();
    Q_EMIT mudou();
    if (concluiu && haProntas) _dispararInicioPendente(equipeId);
}

void CoordenadorEquipes::_dispararInicioPendente(const QString& equipeId) {
    const quint64 id = ++_proximaPendencia;
    _pendentes.insert(id);
    auto corrida = [](CoordenadorEquipes* self, QString equipe, quint64 pendencia) -> QCoro::Task<> {
        try {
            co_await self->_iniciarProntasSemPerderFalha(equipe);
        } catch (...) {
            self->_pendentes.remove(pendencia);
            Q_EMIT self->pendenciaTerminou();
            throw;
        }
        self->_pendentes.remove(pendencia);
        Q_EMIT self->pendenciaTerminou();
    };
    assincrono::soltar(corrida(this, equipeId, id), u"[equipes] início em segundo plano falhou: "_qs);
}

QCoro::Task<> CoordenadorEquipes::_iniciarProntasSemPerderFalha(QString equipeId) {
    QString erro;
    try {
        co_await iniciarProntas(equipeId);
        co_return;
    } catch (const std::exception& e) {
        erro = textoDoErro(e);
    }
    PlanoEquipeAgentes* plano = _plano(equipeId);
    if (!plano) co_return;
    const auto prontas = plano->prontas();
    if (prontas.isEmpty()) co_return;
    FrenteAgente* frente = plano->_porId(prontas.first().id);
    frente->estado = EstadoFrenteAgente::falhou;
    frente->resumo = u"Não foi possível iniciar esta frente: "_qs + erro;
    plano->tocar();
    try {
        co_await persistirParaTeste();
    } catch (const std::exception& e) {
        // This start never fails: the front's failure stays in memory for the team card.
        depuracao::escrever(u"[equipes] falha ao gravar equipes: "_qs + QString::fromUtf8(e.what()));
    }
    Q_EMIT mudou();
}

QCoro::Task<> CoordenadorEquipes::aguardarPendencias() {
    while (!_pendentes.isEmpty())
        co_await qCoro(this, &CoordenadorEquipes::pendenciaTerminou);
}
