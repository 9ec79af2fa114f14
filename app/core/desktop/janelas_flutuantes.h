#pragma once

// Child windows as processes of our own executable: at most two at a time (openings in
// progress included), one per window key, an end action when a child ends, and all of
// them stopped at quit (SIGTERM, then up to 3 s each). Floating chats are offered only
// on Windows; the messages window uses the same machinery everywhere.
//
// A floating chat child also needs the main process's heartbeat file, rewritten every
// 2 s, and the database single-writer channel, whose port and token reach it through
// the hooks below. Secret launch arguments (tokens) travel on the child's standard input,
// never on the command line.

#include "core/base/relogio.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace nucleo {
class Processo;
}

enum class ResultadoJanelaFlutuante { abriu, jaAberta, limite, indisponivel, falhou };

// The launch of one child: its plain arguments, and those that carry secrets.
struct LancamentoDoFilho {
    QStringList argumentos;
    QStringList argumentosSecretos;
};

// The root makes the one the process runs its child windows with (servicos::janelasFlutuantes()).
class JanelasFlutuantes : public QObject {
    Q_OBJECT
public:
    JanelasFlutuantes();

    using Construtor = std::function<QCoro::Task<LancamentoDoFilho>()>;
    using AcaoFinal = std::function<QCoro::Task<>()>;

    static constexpr int maisJanelas = 2;
    static constexpr qint64 pulsoMs = 2'000;
    static constexpr qint64 esperaDoFimMs = 3'000;

    QCoro::Task<ResultadoJanelaFlutuante> abrir(QString conversaId);
    QCoro::Task<ResultadoJanelaFlutuante> abrirMensagens(std::function<bool()> aindaValido,
                                                         AcaoFinal aoEncerrar, QString chaveJson,
                                                         std::function<bool()> emAtividade,
                                                         Construtor construir);
    QCoro::Task<ResultadoJanelaFlutuante> abrirPreparadaParaTeste(QString chave, bool marcarConversa,
                                                                  Construtor construir, bool ofertado,
                                                                  std::function<bool()> aindaValido = {},
                                                                  AcaoFinal aoEncerrar = {},
                                                                  std::function<bool()> emAtividade = {});

    int quantidade() const { return int(_processos.size() + _reservas.size()); }
    bool cheio() const { return quantidade() >= maisJanelas; }
    bool temTrabalhoAtivo() const;
    QSet<QString> conversasEmJanelas() const { return _conversas; }

    QCoro::Task<> fecharTodas();

    // Called every 2 s with the conversations open in floating windows (never while a
    // previous call runs).
    std::function<QCoro::Task<>(QSet<QString>)> aoMudar;

    // Where the database single-writer channel plugs in: starting it gives its port and
    // token; closing it is the last step of fecharTodas.
    std::function<QCoro::Task<QPair<quint16, QString>>()> iniciarCanalDoBanco;
    std::function<void()> fecharCanalDoBanco;

    // The heartbeat file's path: "lumora-main-<pid>.alive" in our private runtime folder.
    static QString caminhoDoPulso();
    // Creates the heartbeat (one beat, then every 2 s) on first need; the file's path.
    QCoro::Task<QString> garantirPulsoParaTeste();
    bool pulsoAtivoParaTeste() const { return bool(_pulso); }

    // Test-only: the program children run as (default: our own executable) and the
    // arguments put before each child's own.
    void definirProgramaParaTeste(QString programa, QStringList argumentosIniciais = {});
    // Test-only: the process id of a window's child (0 when none).
    qint64 pidDeParaTeste(const QString& chave) const;

private:
    struct Filho;
    void _aoTerminar(const QString& chave, nucleo::Processo* processo);
    static void _bater(const QString& caminho);
    void _aoPulsar();
    QCoro::Task<QPair<quint16, QString>> _garantirCanalDoBanco();

    QHash<QString, std::shared_ptr<nucleo::Processo>> _processos;
    QHash<QString, quint64> _reservas;
    QHash<QString, AcaoFinal> _aoEncerrar;
    QHash<QString, std::function<bool()>> _emAtividade;
    QSet<QString> _conversas;
    quint64 _geracao = 0;
    quint64 _proximoToken = 0;
    std::unique_ptr<relogio::Temporizador> _pulso;
    QString _arquivoDoPulso;
    bool _ganchoRodando = false;
    std::optional<QPair<quint16, QString>> _canalDoBanco;
    QString _programa;
    QStringList _argumentosIniciais;
};

namespace janelas_flutuantes {

// In a floating child: every 3 s reads the heartbeat file's time; when it cannot be read
// or is more than 9 s old, runs `acao` once. None when the path is empty.
std::unique_ptr<relogio::Temporizador> vigiarJanelaPrincipal(const QString& arquivoPulso,
                                                             std::function<void()> acao);

// Percent-encoding of a URI component.
QString _codificarComponente(const QString& texto);

} // namespace janelas_flutuantes
