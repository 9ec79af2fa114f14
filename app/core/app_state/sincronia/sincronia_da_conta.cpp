// The account sync's own state: the status the screens read, the workspace views and the
// plan's message id cache.

#include "core/app_state/sincronia/sincronia_da_conta.h"

// The mirror is created here as well as in desligar(), because espelho() dereferences the pointer
// without a test.
SincroniaDaConta::SincroniaDaConta(AnfitriaoDaSincronia& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {
    _ligarEspelho();
}

SincroniaDaConta::~SincroniaDaConta() = default;

void SincroniaDaConta::desligar() {
    _ligarEspelho();
}

void SincroniaDaConta::substituirSincronizarParaTeste(std::function<QCoro::Task<int>(int)> sincronizar) {
    _substitutoDeSincronizar = std::move(sincronizar);
}

void SincroniaDaConta::marcarSincronizandoParaTeste(bool sincronizando) {
    _sincronizando = sincronizando;
}

// An equal notice leaves before the signal, so a step that keeps failing with the same text does
// not make the screens rebuild each time.
void SincroniaDaConta::mostrarErroDeSincronia(std::optional<QString> erro) {
    if (_erroDeSincronia == erro) return;
    _erroDeSincronia = std::move(erro);
    Q_EMIT mudou();
}

bool SincroniaDaConta::ociosa() const {
    return !_sincronizando && (!_espelho || _espelho->ocioso());
}

// The folder set goes to the host and the other views stay here. Each one replaces its predecessor
// whole, and mudou() is not emitted.
void SincroniaDaConta::definirVistasDoEspaco(QHash<QString, QString> pastaDoChat, QSet<QString> pastasComChat,
                                             QSet<QString> chatsZu, QSet<QString> chatsCodigo) {
    _projetoDaConversaNoEspaco = std::move(pastaDoChat);
    _anfitriao.definirProjetosUsadosNaConta(std::move(pastasComChat));
    _conversasZuNoEspaco = std::move(chatsZu);
    _conversasCodigoNoEspaco = std::move(chatsCodigo);
}

// The ZU and code chat sets stay as they are until the next definirVistasDoEspaco().
void SincroniaDaConta::esquecerProjetosDoEspaco() {
    _projetoDaConversaNoEspaco.clear();
}

// A later id for the same key replaces the earlier one.
void SincroniaDaConta::lembrarIdRemotoDaMensagem(const QString& chave, const QString& idRemoto) {
    _idsRemotosDasMensagens.insert(chave, idRemoto);
}

void SincroniaDaConta::esquecerIdsRemotosDasMensagens() {
    _idsRemotosDasMensagens.clear();
}
