#pragma once

// One inference server process run as a child of this application through the process
// runner: on 127.0.0.1 only, on a free port, behind a fresh random key, watched until it
// answers /health and then every 10 s. Its output gives the generation speed and the memory
// it reserved; its exit is explained in the person's words; a copy left behind by a crash
// of an earlier run is found again through the work folder's "motor.pid" and
// "motor.identidade.json" and killed only when its start time and command still match.
//
// Every start and stop moves a generation on; every asynchronous step (the start's waits,
// the output listeners, the exit handler, the health checks) carries the generation it
// belongs to and does nothing once it has moved on, so a later start or a stop always wins.

#include <QCoro/QCoroTask>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace nucleo {
class Processo;
}

enum class EstadoDoMotor { desligado, ligando, ligado, erro };
QString nomeDoEstado(EstadoDoMotor estado);

// A request to start an engine. Compared by identity: whoever holds the pointer knows
// whether the running engine serves it.
struct PedidoDoMotor {
    QString caminhoDoModelo;
    QString apelido;
    int camadasNaGpu = 0;
    qint64 contexto = 8192;
    std::optional<int> threads;
    bool embeddings = false;
    bool registrarLog = true;
};
using PedidoPtr = std::shared_ptr<const PedidoDoMotor>;

// CPU threads for an engine on a machine with `nucleosFisicos` physical cores.
int threadsDoMotor(int nucleosFisicos);
// "linux:" and the start time of the process as `ps` prints it in the C locale, when the
// process's command is `comando` (the inference server's name, or the name of the program the
// person named in its place); none otherwise (or when `ps` fails or takes over 5 s).
QCoro::Task<std::optional<QString>> identidadeDoMotor(qint64 pid,
                                                      QString comando = QStringLiteral("llama-server"));

class MotorLocal : public QObject {
    Q_OBJECT
public:
    explicit MotorLocal(std::optional<QString> executavelForcado = std::nullopt,
                        std::optional<QString> pastaDeTrabalho = std::nullopt, QObject* pai = nullptr);
    ~MotorLocal() override;

    using Reavaliar = std::function<QCoro::Task<PedidoPtr>()>;
    // Completes once the engine answers /health, or quietly when a later start or stop took
    // over; throws std::runtime_error with the explanation otherwise (the state is then erro).
    QCoro::Task<> ligar(PedidoPtr pedido, bool preferirCuda = false, Reavaliar reavaliar = {});
    // Stops the process with its whole group (SIGTERM, SIGKILL after 5 s) and deletes the
    // work folder's files. Quietly: keeps the request, the error text and the speed.
    QCoro::Task<> desligar(bool silencioso = false);
    // Kills an engine a crashed earlier run left behind; throws only when "motor.pid" exists
    // and cannot be read.
    QCoro::Task<> matarOrfao();

    // The llama-server to run: the path given at construction or in LUMORA_LLAMA_SERVER (the
    // only source tried when set), else the CUDA build of the work folder (when preferred),
    // the one shipped with the application, and then PATH.
    std::optional<QString> localizarExecutavel(bool preferirCuda) const;
    // For the person, when localizarExecutavel finds nothing: what was looked for and where,
    // and how to point Lumora at an engine (translated).
    QString motivoSemExecutavel(bool preferirCuda) const;
    // The engine shipped with the application: beside the executable, "llama/<arch>".
    static QString pastaEmbutida();
    // Test-only: another folder stands for the shipped engine's (none restores it).
    static void definirPastaEmbutidaParaTeste(std::optional<QString> pasta);
    static QStringList argumentosDoServidor(const PedidoDoMotor& pedido, int porta);
    // The runner's base environment without any LLAMA_ variable, plus `extras`.
    static QMap<QString, QString> ambienteDoServidor(const QMap<QString, QString>& aplicacao,
                                                     const QMap<QString, QString>& extras);
    static std::optional<double> velocidadeDaLinha(const QString& linha);
    struct Buffer {
        qint64 bytes = 0;
        QString chave;
        bool gpu = false;
    };
    static std::optional<Buffer> bufferDaLinha(const QString& linha);
    // The explanation of an exit with `codigo`, from the recent lines.
    QString explicarSaida(int codigo) const;

    std::optional<QString> pastaDeTrabalho;
    QString baseUrl() const;
    std::optional<QString> arquivoDeLog() const;
    std::optional<QString> pastaCuda() const;
    QStringList ultimasLinhasDoLog() const { return _ultimasLinhas; }
    std::optional<qint64> memoriaGpuAlocada() const;
    std::optional<qint64> memoriaRamAlocada() const;
    void suspenderRegistroAteReiniciar();

    EstadoDoMotor estado() const { return _estado; }
    QString erro() const { return _erro; }
    std::optional<int> porta() const { return _porta; }
    QString chave() const { return _chave; }
    PedidoPtr pedido() const { return _pedido; }
    std::optional<double> tokensPorSegundo() const { return _tokensPorSegundo; }
    qint64 meuPid() const { return _meuPid; }
    // The running process's id (0 when none).
    qint64 pidDoProcesso() const;
    // Sets the state and error text from outside (the service's "no model" case).
    void definirErro(const QString& texto);

    // Replaceable for tests: the health query (status code, none on any failure) and the
    // port finder (none when no port could be bound; the preferred port is tried first only
    // when `comPreferida`).
    std::function<QCoro::Task<std::optional<int>>(QString url, QString chave)> consultarSaude;
    std::function<std::optional<int>(bool comPreferida)> acharPortaLivre;
    // Fixed in the product; tests shorten them.
    std::chrono::milliseconds tempoParaLigar{240'000};
    std::chrono::milliseconds intervaloDeSaude{10'000};
    std::chrono::milliseconds intervaloDaSondagem{400};
    std::chrono::milliseconds gracaAoParar{5'000};

    static QCoro::Task<std::optional<int>> consultarSaudeDeVerdade(QString url, QString chave);
    static std::optional<int> acharPortaLivreDeVerdade(bool comPreferida = true);
    static constexpr int kPortaPreferida = 39281;

Q_SIGNALS:
    void mudou();

private:
    struct Execucao;
    void _ouvir(std::shared_ptr<Execucao> ex, bool erro);
    void _linha(const QString& linha);
    void _vigiar();
    QCoro::Task<> _checarSaude(quint64 geracao);
    void _apagarArquivosDoPid();
    void _fecharLog();
    void _notificar() { Q_EMIT mudou(); }

    std::optional<QString> _executavelForcado;
    EstadoDoMotor _estado = EstadoDoMotor::desligado;
    QString _erro;
    std::optional<int> _porta;
    QString _chave;
    PedidoPtr _pedido;
    std::optional<double> _tokensPorSegundo;
    std::shared_ptr<Execucao> _execucao;
    std::unique_ptr<QFile> _log;
    std::unique_ptr<QTimer> _relogioDeSaude;
    bool _checando = false;
    int _falhasDeSaude = 0;
    quint64 _geracao = 0;
    bool _registroSuspenso = false;
    QStringList _ultimasLinhas;
    QHash<QString, std::pair<qint64, bool>> _buffers;
    qint64 _meuPid = 0;
};
