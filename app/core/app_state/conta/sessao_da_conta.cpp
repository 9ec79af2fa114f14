// The account session's construction, its hooks and its end.

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/tarefas/vigia_tarefas_longas.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/tarefas/missao_longa.h"
#include "sync/zu_sync.h"

SessaoDaConta::SessaoDaConta(AnfitriaoDaSessaoDaConta& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

SessaoDaConta::~SessaoDaConta() = default;

QCoro::Task<> SessaoDaConta::carregarContaPeloGancho(bool forcar) {
    if (_carregarContaGancho)
        co_await _carregarContaGancho(forcar);
    else
        co_await carregarConta(forcar);
}

QImage SessaoDaConta::fotoDaConta() const {
    if (!_avatarDaConta || _avatarDaConta->isEmpty()) return {};
    if (!_avatarDaConta->isSharedWith(_bytesDaFoto) && *_avatarDaConta != _bytesDaFoto) {
        _bytesDaFoto = *_avatarDaConta;
        _fotoDaConta = QImage::fromData(_bytesDaFoto);
    }
    return _fotoDaConta;
}

void SessaoDaConta::desligar() {
    pararTemporizadores();
    assincrono::soltar(desligarEventos(), QStringLiteral("[tempo-real] "));
    if (_vigiaDePush) disconnect(&servicos::missoesLongas(), &MissoesLongas::mudou, this, nullptr);
}

void SessaoDaConta::definirContaParaTeste(std::optional<ZuAccount> conta) {
    _conta = std::move(conta);
}

void SessaoDaConta::definirCarregandoContaParaTeste(bool carregando) {
    _carregandoConta = carregando;
}

void SessaoDaConta::definirSaindoDaContaParaTeste(bool saindo) {
    _saindoDaConta = saindo;
}

void SessaoDaConta::definirEventosAoVivoParaTeste(bool aoVivo) {
    _eventosAoVivo = aoVivo;
}

void SessaoDaConta::definirUsoNaBandejaParaTeste(std::optional<QString> uso) {
    _usoNaBandeja = std::move(uso);
}

void SessaoDaConta::definirUltimaConsultaDoUsoParaTeste(std::optional<qint64> emMs) {
    _ultimaConsultaDoUso = emMs;
}

void SessaoDaConta::definirNaoLidasParaTeste(int quantidade) {
    _naoLidas = quantidade;
}

void SessaoDaConta::registrarNosFreiosParaTeste(const QString& identidade, qint64 agoraMs,
                                                std::exception_ptr erro) {
    _freioDoUso.registrar(identidade, agoraMs, erro);
    _freioDosEventos.registrar(identidade, agoraMs, erro);
}

void SessaoDaConta::definirCarregarContaParaTeste(std::function<QCoro::Task<>(bool forcar)> carregar) {
    _carregarContaGancho = std::move(carregar);
}

void SessaoDaConta::definirLigarEventosParaTeste(std::function<QCoro::Task<>()> ligar) {
    _ligarEventosGancho = std::move(ligar);
}
