// The send service's life: its place as the host of the prompt queues and the waits of the
// shared queues on its changes.

#include "core/app_state/envio/fila_de_envio.h"

#include "core/base/espera_com_prazo.h"
#include "core/base/sinal_de_fim.h"
#include "core/fila_prompts/fila_compartilhada.h"
#include "equipe/chat_compartilhado.h"

FilaDeEnvio::FilaDeEnvio(AnfitriaoDoEnvio& anfitriao, qint64 geracaoDasFilas, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {
    _estado.geracao = geracaoDasFilas;
}

FilaDeEnvio::~FilaDeEnvio() {
    desligar();
}

void FilaDeEnvio::desligar() {
    _desligarChatCompartilhado();
    // The host this one replaced (a test's service replaces the central state's) comes back.
    if (_ligada && FilasDePrompts::temAnfitriao() && &FilasDePrompts::anfitriao() == this)
        FilasDePrompts::instalarAnfitriao(_anfitriaoAnterior);
    _ligada = false;
    _anfitriaoAnterior = nullptr;
}

void FilaDeEnvio::ligar() {
    if (_ligada) return;
    _anfitriaoAnterior = FilasDePrompts::instalarAnfitriao(this);
    _ligarChatCompartilhado();
    _ligada = true;
}

QCoro::Task<> FilaDeEnvio::filaMudouPeloEvento(QString conversaId) {
    co_await FilasDePrompts::filaMudouPeloEvento(std::move(conversaId));
}

void FilaDeEnvio::definirFilaParaTeste(const QString& conversaId, QList<Message> fila) {
    if (fila.isEmpty())
        _estado.locais.remove(conversaId);
    else
        _estado.locais[conversaId] = std::move(fila);
}

void FilaDeEnvio::colocarNaFilaParaTeste(const QString& conversaId, const Message& mensagem) {
    _estado.locais[conversaId].append(mensagem);
}

void FilaDeEnvio::definirParadaParaTeste(const QString& conversaId, std::optional<ParadaDaFila> parada) {
    if (parada)
        _estado.paradas.insert(conversaId, *parada);
    else
        _estado.paradas.remove(conversaId);
}

void FilaDeEnvio::mudarEstadoParaTeste(const std::function<void(EstadoFilasPrompts&)>& mudar) {
    mudar(_estado);
}

QCoro::Task<bool> FilaDeEnvio::aguardarMudancaDasFilas(qint64 ms) {
    co_return co_await espera_com_prazo::sinalOuPrazo(this, &FilaDeEnvio::mudou, ms);
}
