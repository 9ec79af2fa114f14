/*
 * Runs a llama-server child process on the loopback address and tracks it from start to stop. A
 * start stops the previous engine, clears an orphan left by an earlier run, picks a port, spawns
 * the program and polls /health until it answers 200; a timer then repeats that check. The child's
 * output is cut into lines that feed the log, the error explanations, the memory totals and the
 * speed. Starts, stops and a failed watch raise _geracao, and a coroutine that resumes with an
 * older number must leave the shared state alone.
 */
#include "ia_local/motor_local.h"

#include "core/base/assincrono.h"
#include "core/base/json.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"
#include "core/rede/transport_http.h"
#include "core/texto/idioma.h"
#include "plataforma/plataforma.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTcpServer>
#include <cmath>
#include <stdexcept>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// 4 MiB (4 × 1024 × 1024 bytes). It is tested when the log is opened and again before a line is
// written, so the file can pass it by one line at most.
constexpr qint64 kLimiteDoLog = 4'194'304;
// explicarSaida and the port retry in ligar search this window only, so a message followed by 200
// newer lines no longer counts.
constexpr int kUltimasLinhas = 200;
// Failures in a row: one 200 answer sets the count back to zero.
constexpr int kFalhasParaDesistir = 6;
// A line longer than this is cut there: the engine's lines are short, a runaway one must not
// grow the buffer without bound.
constexpr qsizetype kMaiorLinha = 64 * 1024;

QString nomeDoArquivo(const QString& pasta, const char16_t* nome) {
    return QDir(pasta).filePath(QString::fromUtf16(nome));
}

// Sixteen digits of 4 bits each give 64 random bits, drawn from the system generator.
QString chaveAleatoria() {
    static const char digitos[] = "0123456789abcdef";
    QString chave;
    for (int i = 0; i < 16; ++i)
        chave.append(QLatin1Char(digitos[QRandomGenerator::system()->bounded(16)]));
    return chave;
}

// A small file of the work folder read under a ceiling; throws when it exists and cannot be
// read as a regular file.
QByteArray lerArquivoPequeno(const QString& caminho, qint64 teto) {
    // O_NOFOLLOW makes a link in the last position fail, O_NONBLOCK keeps a named pipe from
    // hanging the open, and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(caminho).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) throw std::runtime_error(QString(u"não consegui abrir "_s + caminho).toStdString());
    struct stat st {};
    // The type is asked of the open descriptor, not of the path, so the file tested is the same
    // one that is read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::runtime_error(QString(u"não é um arquivo comum: "_s + caminho).toStdString());
    }
    // The descriptor has no owner object, so both the normal path and the exception path must
    // close it.
    try {
        QByteArray b = nucleo::lerDescritor(fd, teto, caminho);
        ::close(fd);
        return b;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

// lstat does not follow links: a link counts as existing even when its target is gone. A failure
// of any kind, such as a folder without permission, reads as absent.
bool existe(const QString& caminho) {
    struct stat st {};
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0;
}

} // namespace

QString nomeDoEstado(EstadoDoMotor estado) {
    switch (estado) {
    case EstadoDoMotor::desligado:
        return u"desligado"_s;
    case EstadoDoMotor::ligando:
        return u"ligando"_s;
    case EstadoDoMotor::ligado:
        return u"ligado"_s;
    case EstadoDoMotor::erro:
        // Leaves the switch so that the return below also covers a value outside the enum.
        break;
    }
    return u"erro"_s;
}

// Keeps one processor free up to 5 and two above that, within 1 to 8: 2 gives 1, 4 gives 3, 5 and
// 6 both give 4, and 16 gives 8. Zero or a negative count also gives 1.
int threadsDoMotor(int n) {
    if (n <= 2) return 1;
    return std::clamp(n <= 5 ? n - 1 : n - 2, 1, 8);
}

// A pid can be reused, so the identity is the platform name plus the start time that ps reports,
// given only when the command name matches too. An empty result means the process could not be
// identified, whatever the cause.
QCoro::Task<std::optional<QString>> identidadeDoMotor(qint64 pid, QString comando) {
    if (pid < 1) co_return std::nullopt;
    nucleo::Pedido pedido;
    pedido.programa = u"ps"_s;
    // The "=" after each column name drops the header, leaving one line of output, and -ww lifts
    // the width limit.
    pedido.argumentos = {u"-ww"_s, u"-p"_s, QString::number(pid), u"-o"_s, u"lstart="_s, u"-o"_s, u"comm="_s};
    // The pattern below expects three-letter English day and month names, which another locale
    // would change.
    pedido.ambiente.insert(u"LC_ALL"_s, u"C"_s);
    const nucleo::Resultado r =
        co_await nucleo::executar(std::move(pedido), nucleo::Limites{64 * 1024, 5'000});
    // ps exits with a nonzero code when no process has this pid, so a process that is gone ends
    // here.
    if (!r.completo() || !r.saiuNormalmente || r.codigo != 0) co_return std::nullopt;
    const QString saida = QString::fromUtf8(r.saida).trimmed();
    if (saida.contains(QChar::ReplacementCharacter)) co_return std::nullopt;
    static const QRegularExpression forma(uR"(^(\w{3}\s+\w{3}\s+\d+\s+\d\d:\d\d:\d\d\s+\d{4})\s+(.*)$)"_s);
    const auto m = forma.match(saida);
    // Linux keeps at most 15 characters of a command name, so the expected name is cut the same
    // way; a path before the name is dropped first.
    if (!m.hasMatch() || m.captured(2).split(u'/').last() != comando.left(15)) co_return std::nullopt;
    static const QRegularExpression espacos(uR"(\s+)"_s);
    // ps pads a one-digit day with an extra space. Runs of spaces become one, so the text saved by
    // ligar and the text read later compare equal.
    co_return plataforma::nome() + u':' + m.captured(1).replace(espacos, u" "_s);
}

// One spawned process and what its listeners keep.
struct MotorLocal::Execucao {
    // Handed to deleteLater instead of being destroyed directly, because it may still be emitting
    // a signal when the engine is dropped.
    std::unique_ptr<nucleo::Processo> processo;
    // The value of _geracao at the start; _ouvir compares it to tell current output from that of a
    // replaced engine.
    quint64 geracao = 0;
    // Set by the exit listener and read by ligar after its waits, when _execucao may already be
    // empty.
    bool saiu = false;
    // Bytes after the last line break, kept apart for each channel so that half a line of one is
    // never joined to the other.
    QByteArray restoSaida;
    QByteArray restoErro;
};

MotorLocal::MotorLocal(std::optional<QString> executavelForcado, std::optional<QString> pasta, QObject* pai)
    : QObject(pai), pastaDeTrabalho(std::move(pasta)), _executavelForcado(std::move(executavelForcado)),
      _meuPid(QCoreApplication::applicationPid()) {
    // Both steps are called through replaceable members, so a test can stand in for the network
    // and the port probe.
    consultarSaude = &MotorLocal::consultarSaudeDeVerdade;
    acharPortaLivre = &MotorLocal::acharPortaLivreDeVerdade;
}

// A destructor cannot await desligar, so the process is told to stop without waiting. Suspended
// coroutines find their QPointer null when they resume and leave the members alone.
MotorLocal::~MotorLocal() {
    if (_execucao && _execucao->processo) _execucao->processo->pararJa();
}

// Zero means no process is held.
qint64 MotorLocal::pidDoProcesso() const {
    return _execucao && _execucao->processo ? _execucao->processo->pid() : 0;
}

// Changes the state and the message only: a running process is not stopped and _geracao does not
// move.
void MotorLocal::definirErro(const QString& texto) {
    _estado = EstadoDoMotor::erro;
    _erro = texto;
    _notificar();
}

// Without an engine the port is written as 0, so the address is usable only after a port has been
// chosen.
QString MotorLocal::baseUrl() const {
    return u"http://127.0.0.1:"_s + QString::number(_porta.value_or(0)) + u"/v1"_s;
}

std::optional<QString> MotorLocal::arquivoDeLog() const {
    if (!pastaDeTrabalho) return std::nullopt;
    return nomeDoArquivo(*pastaDeTrabalho, u"motor.log");
}

std::optional<QString> MotorLocal::pastaCuda() const {
    if (!pastaDeTrabalho) return std::nullopt;
    return nomeDoArquivo(*pastaDeTrabalho, u"motor-cuda");
}

// Empty means unknown: the engine is not on, or it has reported no buffers. Zero means buffers
// were reported and none of them is on a GPU.
std::optional<qint64> MotorLocal::memoriaGpuAlocada() const {
    if (_estado != EstadoDoMotor::ligado || _buffers.isEmpty()) return std::nullopt;
    qint64 soma = 0;
    for (const auto& [bytes, gpu] : _buffers)
        if (gpu) soma += bytes;
    return soma;
}

// The counterpart for buffers in main memory, host buffers of a GPU included. Mapped model files
// are missing from it because bufferDaLinha drops them.
std::optional<qint64> MotorLocal::memoriaRamAlocada() const {
    if (_estado != EstadoDoMotor::ligado || _buffers.isEmpty()) return std::nullopt;
    qint64 soma = 0;
    for (const auto& [bytes, gpu] : _buffers)
        if (!gpu) soma += bytes;
    return soma;
}

// Holds until the next ligar. Memory and speed are still read from the output, but explicarSaida
// has no text left and falls back to the exit code.
void MotorLocal::suspenderRegistroAteReiniciar() {
    _registroSuspenso = true;
    _ultimasLinhas.clear();
}

// Tries the named path, then the CUDA folder when preferred, then the folder shipped beside the
// program, then PATH; the first regular file wins.
std::optional<QString> MotorLocal::localizarExecutavel(bool preferirCuda) const {
    // A path named by the person (or a test) wins and is the only source tried: the engine the
    // person chose, or a clear failure, never a different one.
    QString candidato = _executavelForcado.value_or(qEnvironmentVariable("LUMORA_LLAMA_SERVER"));
    if (!candidato.isEmpty()) {
        if (QFileInfo(candidato).isFile()) return candidato;
        return std::nullopt;
    }
    if (preferirCuda && pastaCuda()) {
        const QString cuda = QDir(*pastaCuda()).filePath(u"llama-server"_s);
        if (QFileInfo(cuda).isFile()) return cuda;
    }
    const QString embutido = QDir(pastaEmbutida()).filePath(u"llama-server"_s);
    if (QFileInfo(embutido).isFile()) return embutido;
    // No package of this program carries the engine on Linux: one the person installed (a
    // llama.cpp package or build) is on PATH.
    return nucleo::acharNoPath(u"llama-server"_s);
}

// Builds its list of places separately from localizarExecutavel, so a change in the search order
// there has to be repeated here or the message will name the wrong folders.
QString MotorLocal::motivoSemExecutavel(bool preferirCuda) const {
    const QString candidato = _executavelForcado.value_or(qEnvironmentVariable("LUMORA_LLAMA_SERVER"));
    if (!candidato.isEmpty())
        return idioma::t(u"O motor indicado para a IA local não existe: {caminho}. Confira a variável "
                         u"LUMORA_LLAMA_SERVER, ou apague-a para o Lumora procurar o llama-server sozinho."_s)
            .replace(u"{caminho}"_s, candidato);
    QStringList lugares;
    if (preferirCuda && pastaCuda()) lugares << QDir::toNativeSeparators(*pastaCuda());
    lugares << QDir::toNativeSeparators(pastaEmbutida());
    return idioma::t(u"Não achei o motor da IA local (o llama-server do llama.cpp). Procurei em {pastas} e "
                     u"nas pastas do PATH. Instale o llama.cpp, ou aponte o Lumora para o programa com a "
                     u"variável LUMORA_LLAMA_SERVER."_s)
        .replace(u"{pastas}"_s, lugares.join(u", "_s));
}

namespace {

// One value for the whole process, created on first use; while it is empty pastaEmbutida works out
// the real folder.
std::optional<QString>& pastaEmbutidaDeTeste() {
    static std::optional<QString> pasta;
    return pasta;
}

} // namespace

void MotorLocal::definirPastaEmbutidaParaTeste(std::optional<QString> pasta) {
    pastaEmbutidaDeTeste() = std::move(pasta);
}

QString MotorLocal::pastaEmbutida() {
    if (pastaEmbutidaDeTeste()) return *pastaEmbutidaDeTeste();
    const QString cpu = QSysInfo::currentCpuArchitecture();
    // Any processor that is not 64-bit ARM is sent to the x64 folder.
    const QString arq = cpu.contains(u"arm64"_s) || cpu.contains(u"aarch64"_s) ? u"arm64"_s : u"x64"_s;
    // Relative to the program, not to the current folder: a program in /opt/app/bin looks in
    // /opt/app/libexec/lumora/llama/x64.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../libexec/lumora/llama/"_s + arq);
}

// The API key is deliberately not an argument: ligar writes this list to the log, and a command
// line can be seen in process listings. It travels in the environment.
QStringList MotorLocal::argumentosDoServidor(const PedidoDoMotor& p, int porta) {
    QStringList a{u"--model"_s,        p.caminhoDoModelo,
                  u"--alias"_s,        p.apelido,
                  u"--host"_s,         u"127.0.0.1"_s,
                  u"--port"_s,         QString::number(porta),
                  u"--ctx-size"_s,     QString::number(p.contexto),
                  u"--n-gpu-layers"_s, QString::number(p.camadasNaGpu),
                  u"--parallel"_s,     u"1"_s,
                  u"--jinja"_s,        u"--no-webui"_s};
    if (p.embeddings) a << u"--embedding"_s;
    // Without a thread count the server applies its own default.
    if (p.threads) a << u"--threads"_s << QString::number(*p.threads);
    return a;
}

// llama-server also takes settings from LLAMA_ variables, so inherited ones could change what
// argumentosDoServidor leaves unset. They are removed first and the extras added after, or
// LLAMA_API_KEY would be erased as well.
QMap<QString, QString> MotorLocal::ambienteDoServidor(const QMap<QString, QString>& aplicacao,
                                                      const QMap<QString, QString>& extras) {
    QMap<QString, QString> base = nucleo::ambienteBase(aplicacao);
    for (auto it = base.begin(); it != base.end();) {
        if (it.key().toUpper().startsWith(u"LLAMA_"_s))
            it = base.erase(it);
        else
            ++it;
    }
    for (auto it = extras.begin(); it != extras.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

std::optional<double> MotorLocal::velocidadeDaLinha(const QString& linha) {
    // The prompt line also contains "eval time" but measures reading, not generation. From "eval
    // time = 2000.00 ms / 50 tokens (40.00 ms per token, 25.00 tokens per second)" the result is
    // 25.
    if (!linha.contains(u"eval time"_s) || linha.contains(u"prompt eval"_s)) return std::nullopt;
    static const QRegularExpression re(uR"(([\d.]+)\s+tokens per second)"_s);
    const auto m = re.match(linha);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    // The pattern accepts digits and dots in any arrangement, so text such as "1.2.3" is only
    // rejected here.
    const double v = m.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Reads one allocation report: "CUDA0 KV buffer size = 512.00 MiB" gives the key CUDA0/KV,
// 536,870,912 bytes, on the GPU.
std::optional<MotorLocal::Buffer> MotorLocal::bufferDaLinha(const QString& linha) {
    static const QRegularExpression re(
        uR"(\b(CPU(?:_Mapped|_Host)?|CUDA\d+(?:_Host)?|Vulkan\d+|Metal)\s+(model|KV|compute|output) buffer size\s*=\s*([\d.]+)\s*MiB)"_s);
    const auto m = re.match(linha);
    if (!m.hasMatch()) return std::nullopt;
    const QString dispositivo = m.captured(1);
    // Mapped memory is backed by the model file and the system can drop its pages, so it does not
    // count as allocated.
    if (dispositivo == u"CPU_Mapped"_s) return std::nullopt;
    bool ok = false;
    const double mib = m.captured(3).toDouble(&ok);
    // The ceiling keeps the conversion in range: 1e12 MiB is about 1.05e18 bytes, below the qint64
    // limit of about 9.2e18.
    if (!ok || !std::isfinite(mib) || mib < 0 || mib > 1e12) return std::nullopt;
    Buffer b;
    b.bytes = qint64(std::llround(mib * 1'048'576.0));
    b.chave = dispositivo + u'/' + m.captured(2);
    // A "_Host" buffer carries a GPU's name but lives in main memory.
    b.gpu = !dispositivo.startsWith(u"CPU"_s) && !dispositivo.endsWith(u"_Host"_s);
    return b;
}

// Works from the recent lines, so it must run after the last output has been read. Memory is
// tested first: a log with both an allocation failure and "failed to load model" is explained as
// lack of memory.
QString MotorLocal::explicarSaida(int codigo) const {
    const QString texto = _ultimasLinhas.join(u'\n').toLower();
    if (texto.contains(u"out of memory"_s) || texto.contains(u"failed to allocate"_s) ||
        texto.contains(u"unable to allocate"_s))
        return idioma::t(u"Faltou memória para este modelo. Escolha um menor ou diminua o contexto."_s);
    if (texto.contains(u"failed to load model"_s) || texto.contains(u"error loading model"_s))
        return idioma::t(u"O motor não conseguiu abrir este modelo (arquivo incompatível ou corrompido)."_s);
    return idioma::t(u"O motor parou (código {n}). Veja o registro do motor."_s)
        .replace(u"{n}"_s, QString::number(codigo));
}

// Binds a port to prove it is free, then lets it go so the engine can take it. Port 0 asks the
// system for any free one, and is used when the preferred port is taken or not wanted.
std::optional<int> MotorLocal::acharPortaLivreDeVerdade(bool comPreferida) {
    for (const int porta : {kPortaPreferida, 0}) {
        if (porta == kPortaPreferida && !comPreferida) continue;
        QTcpServer s;
        if (s.listen(QHostAddress::LocalHost, quint16(porta))) {
            const int achada = s.serverPort();
            s.close();
            return achada;
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<int>> MotorLocal::consultarSaudeDeVerdade(QString url, QString chave) {
    try {
        std::unique_ptr<QNetworkAccessManager> cliente = transport::newClient();
        // A system proxy must not receive requests meant for this computer.
        cliente->setProxy(QNetworkProxy::NoProxy);
        transport::PedidoHttp pedido{QUrl(url)};
        // A redirect is returned as its own 3xx status, so it can never pass for a healthy 200.
        pedido.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                       QNetworkRequest::ManualRedirectPolicy);
        pedido.definirCabecalho("authorization", "Bearer " + chave.toUtf8());
        pedido.limiteCabecalhoMs = 3'000;
        pedido.limiteConexaoMs = 2'000;
        auto resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
        const int status = resposta->status();
        // The status is the whole answer needed; the reply is dropped without reading its body.
        resposta.reset();
        co_return status;
    } catch (...) {
        // A refused connection or a timeout becomes an empty status. Callers compare with 200, so
        // it counts the same as the 503 of a model still loading.
        co_return std::nullopt;
    }
}

// The two files describe one process and go together; the log stays for the person to read.
void MotorLocal::_apagarArquivosDoPid() {
    if (!pastaDeTrabalho) return;
    QFile::remove(nomeDoArquivo(*pastaDeTrabalho, u"motor.pid"));
    QFile::remove(nomeDoArquivo(*pastaDeTrabalho, u"motor.identidade.json"));
}

void MotorLocal::_fecharLog() {
    if (!_log) return;
    _log->flush();
    _log->close();
    _log.reset();
}

// Keeping the text depends on the request and on the suspension, while memory and speed are read
// from the line in either case.
void MotorLocal::_linha(const QString& linha) {
    if ((!_pedido || _pedido->registrarLog) && !_registroSuspenso) {
        if (_log) {
            // The log starts again once it passes its limit, so one long run cannot fill the disk.
            if (_log->size() > kLimiteDoLog) _log->resize(0);
            _log->write(linha.toUtf8() + '\n');
        }
        _ultimasLinhas.append(linha);
        while (_ultimasLinhas.size() > kUltimasLinhas)
            _ultimasLinhas.removeFirst();
    }
    // Stored by device and kind, so a repeated report replaces the earlier figure instead of being
    // added to it.
    if (const auto b = bufferDaLinha(linha)) _buffers.insert(b->chave, {b->bytes, b->gpu});
    // A speed of zero leaves the last useful value in place.
    if (const auto v = velocidadeDaLinha(linha); v && *v > 0) {
        _tokensPorSegundo = *v;
        _notificar();
    }
}

// The shared pointer taken by value keeps the leftovers alive while _linha runs listeners that may
// drop the engine.
void MotorLocal::_ouvir(std::shared_ptr<Execucao> ex, bool erro) {
    const nucleo::CanalDoFilho canal = erro ? nucleo::CanalDoFilho::Erro : nucleo::CanalDoFilho::Saida;
    QByteArray& resto = erro ? ex->restoErro : ex->restoSaida;
    // Output of a replaced engine is still read, so its pipe does not fill up, but its lines are
    // thrown away.
    const bool atual = ex->geracao == _geracao;
    // Taken a line's worth at a time and cut at once: what is kept never passes one line.
    while (ex->processo) {
        const QByteArray pedaco = ex->processo->ler(canal, kMaiorLinha);
        if (pedaco.isEmpty()) return;
        resto += pedaco;
        for (;;) {
            qsizetype fim = resto.indexOf('\n');
            if (fim < 0) {
                // No line break yet: wait for more unless the limit is passed. With 70,000 bytes
                // and no break, the first 65,536 become a line and 4,464 stay for the next round.
                if (resto.size() <= kMaiorLinha) break;
                fim = kMaiorLinha;
            }
            QByteArray linha = resto.left(fim);
            // The line break is removed with its line; after a forced cut there is none, and no
            // byte is lost.
            resto.remove(0, fim < resto.size() && resto[fim] == '\n' ? fim + 1 : fim);
            if (linha.endsWith('\r')) linha.chop(1);
            if (atual) _linha(QString::fromUtf8(linha));
        }
    }
}

// Called once the state is ligado. The timer remembers its generation, so a late tick cannot check
// a newer engine.
void MotorLocal::_vigiar() {
    _relogioDeSaude = std::make_unique<QTimer>();
    _falhasDeSaude = 0;
    const quint64 g = _geracao;
    connect(_relogioDeSaude.get(), &QTimer::timeout, this, [this, g] {
        // A check can outlast the interval; the flag keeps two from overlapping and counting the
        // same silence twice.
        if (_checando || _geracao != g || _estado != EstadoDoMotor::ligado) return;
        assincrono::soltar(_checarSaude(g), u"[ia-local] "_s);
    });
    _relogioDeSaude->start(intervaloDeSaude);
}

QCoro::Task<> MotorLocal::_checarSaude(quint64 g) {
    QPointer<MotorLocal> eu(this);
    _checando = true;
    const QString url = u"http://127.0.0.1:"_s + QString::number(_porta.value_or(0)) + u"/health"_s;
    const std::optional<int> status = co_await consultarSaude(url, _chave);
    // The object may have been destroyed during the wait, so this test comes before any member is
    // touched.
    if (!eu) co_return;
    // A check of an engine stopped meanwhile leaves the flag to the checks of the new one.
    if (_geracao != g) co_return;
    _checando = false;
    if (_estado != EstadoDoMotor::ligado) co_return;
    if (status == 200) {
        _falhasDeSaude = 0;
        co_return;
    }
    if (++_falhasDeSaude < kFalhasParaDesistir) co_return;
    if (_log) _log->write("=== parou de responder ao /health\n");
    // Raised before the kill, so the exit listener sees an old number and does not replace this
    // message with one about the exit code.
    const quint64 minha = ++_geracao;
    _relogioDeSaude.reset();
    // Moved out before waiting, so a new start can install its own engine while this one is being
    // killed.
    std::shared_ptr<Execucao> ex = std::move(_execucao);
    _porta.reset();
    _chave.clear();
    _estado = EstadoDoMotor::erro;
    _erro = idioma::t(u"O motor da IA local parou de responder."_s);
    _notificar();
    if (ex && ex->processo) {
        // SIGKILL at once to the whole group: an engine that stopped answering gets no grace.
        co_await ex->processo->parar(0, 5'000);
        ex->processo.release()->deleteLater();
    }
    // A start made during the wait may have written its own pid files, which must not be deleted
    // here.
    if (!eu || _geracao != minha) co_return;
    _apagarArquivosDoPid();
}

QCoro::Task<> MotorLocal::desligar(bool silencioso) {
    QPointer<MotorLocal> eu(this);
    // Raised before the wait, so a start or check suspended elsewhere is outdated at once.
    ++_geracao;
    _relogioDeSaude.reset();
    // An outdated check returns without clearing the flag, and a flag left set would block the
    // checks of the next engine.
    _checando = false;
    std::shared_ptr<Execucao> ex = std::move(_execucao);
    if (ex && ex->processo) {
        const qint64 graca = gracaAoParar.count();
        co_await ex->processo->parar(graca, graca);
        ex->processo.release()->deleteLater();
    }
    if (!eu) co_return;
    _apagarArquivosDoPid();
    _fecharLog();
    _porta.reset();
    _chave.clear();
    _estado = EstadoDoMotor::desligado;
    // A silent stop is a step of ligar, which still needs the request and sets the error itself.
    // The state becomes desligado and listeners are told in both cases.
    if (!silencioso) {
        _pedido.reset();
        _erro.clear();
        _tokensPorSegundo.reset();
    }
    _notificar();
}

// Looks for an engine left by an earlier run and kills it only when pid, command and start time
// all agree with the saved record. Must finish before a new engine writes its own files.
QCoro::Task<> MotorLocal::matarOrfao() {
    if (!pastaDeTrabalho) co_return;
    const QString arquivoPid = nomeDoArquivo(*pastaDeTrabalho, u"motor.pid");
    const QString arquivoId = nomeDoArquivo(*pastaDeTrabalho, u"motor.identidade.json");
    std::optional<qint64> pid;
    if (existe(arquivoPid)) {
        bool ok = false;
        // This read is outside a try, so a pid file that cannot be read fails the start; a bad
        // identity file below only means that nothing is signalled. Text that is not a number
        // leaves the pid to the identity file.
        const qint64 v = QString::fromUtf8(lerArquivoPequeno(arquivoPid, 64)).trimmed().toLongLong(&ok);
        if (ok) pid = v;
    }
    std::optional<QString> salva;
    QString marca;
    QString comando = u"llama-server"_s;
    if (existe(arquivoId)) {
        try {
            const std::optional<Json> doc = json::tentarLer(lerArquivoPequeno(arquivoId, 64 * 1024), 1024);
            if (doc && doc->is_object()) {
                const Json& o = *doc;
                const Json* vpid = json::campo(o, "pid");
                const double dpid = vpid && vpid->is_number() ? vpid->get<double>() : 0;
                // Accepts 1234 and 1234.0 but not 12.5. Below 9e15 a double still holds whole
                // numbers exactly, so the cast changes nothing.
                const bool pidInteiro =
                    vpid && vpid->is_number() && std::floor(dpid) == dpid && std::fabs(dpid) < 9e15;
                const Json* inicio = json::campo(o, "inicio");
                if (!pid && pidInteiro) pid = qint64(dpid);
                // Both files must speak of the same process: pid 4100 in one and 4000 in the other
                // leaves no saved identity, and nothing is killed.
                if (pid && pidInteiro && qint64(dpid) == *pid && inicio && inicio->is_string()) {
                    const Json* vmarca = json::campo(o, "marca");
                    const Json* vcomando = json::campo(o, "comando");
                    salva = json::qs(*inicio);
                    marca = vmarca ? json::qs(*vmarca) : QString();
                    if (vcomando && vcomando->is_string()) comando = json::qs(*vcomando);
                }
            }
        } catch (const std::exception&) {
        }
    }
    // Deleted before the checks, so a stale record is tried once and not at every start.
    _apagarArquivosDoPid();
    // Zero and negative numbers address process groups when signalling, and this program's own pid
    // may have been reused from the old engine.
    if (!pid || *pid <= 0 || *pid == _meuPid || !salva) co_return;
    // The file may only name the engine's own command: the inference server, or the program
    // this engine would run now (never any other process that happens to match a start time).
    const std::optional<QString> programa = localizarExecutavel(false);
    if (comando != u"llama-server"_s && (!programa || QFileInfo(*programa).fileName().left(15) != comando))
        co_return;
    const std::optional<QString> agora = co_await identidadeDoMotor(*pid, comando);
    // An empty answer also differs from the saved text, so a process that is gone or renamed is
    // left alone.
    if (agora != salva) co_return;
    // Signalled through a pidfd checked against the start time read now, so a pid reused
    // after the check is never hit; with the tree's mark the whole group goes.
    const std::optional<quint64> inicio = nucleo::inicioDoProcesso(*pid);
    if (!inicio) co_return;
    // A record without a mark cannot identify the group, so only the process itself is signalled.
    if (!marca.isEmpty())
        co_await nucleo::pararArvore(*pid, *inicio, marca, 0, 5'000);
    else
        nucleo::sinalizarSeMesmo(*pid, *inicio, SIGKILL);
}

// The latest call wins: each takes its own generation, and an older one returns quietly at its
// next check. A failure of the current one is both stored as the state and thrown to the caller.
QCoro::Task<> MotorLocal::ligar(PedidoPtr pedido, bool preferirCuda, Reavaliar reavaliar) {
    QPointer<MotorLocal> eu(this);
    co_await desligar(true);
    if (!eu) co_return;
    const quint64 g = ++_geracao;
    // Tests the pointer before the number, since the object may be gone when a wait ends.
    const auto atual = [eu, g] { return eu && eu->_geracao == g; };
    _registroSuspenso = false;
    _pedido = pedido;
    _estado = EstadoDoMotor::ligando;
    _erro.clear();
    _tokensPorSegundo.reset();
    _ultimasLinhas.clear();
    _buffers.clear();
    _notificar();

    // co_await is not allowed inside a catch block, so the message is kept here and the cleanup
    // runs after it.
    QString falha;
    bool falhou = false;
    try {
        // Runs once the previous engine has stopped, so the request can be worked out again
        // without it on the machine.
        if (reavaliar) {
            PedidoPtr novo = co_await reavaliar();
            if (!atual()) co_return;
            _pedido = novo;
            pedido = std::move(novo);
        }
        const std::optional<QString> executavel = localizarExecutavel(preferirCuda);
        if (!executavel) throw std::runtime_error(motivoSemExecutavel(preferirCuda).toStdString());
        if (!existe(pedido->caminhoDoModelo))
            throw std::runtime_error(idioma::t(u"O arquivo do modelo não foi encontrado."_s).toStdString());
        // Comes before the port probe because an orphan may still hold the preferred port.
        co_await matarOrfao();
        if (!atual()) co_return;
        // The port was free when it was probed, but another program may bind it before the
        // engine does: an engine that exits because its port was taken gets one more port.
        const auto portaPerdida = [this](int tentativa) {
            // One retry only: a second lost port is reported as an ordinary failure.
            if (tentativa > 0) return false;
            const QString texto = _ultimasLinhas.join(u'\n').toLower();
            if (!texto.contains(u"couldn't bind"_s) && !texto.contains(u"address already in use"_s))
                return false;
            if (_log) _log->write("=== porta ocupada, tentando outra\n");
            // The exit listener has already set the error state, which must be undone before the
            // second try.
            _estado = EstadoDoMotor::ligando;
            _erro.clear();
            _ultimasLinhas.clear();
            _notificar();
            return true;
        };
        for (int tentativa = 0;; ++tentativa) {
            // The second try takes a port the system hands out: the preferred one is what
            // another engine starting at the same moment reaches for too.
            const std::optional<int> porta = acharPortaLivre(tentativa == 0);
            if (!porta)
                throw std::runtime_error(
                    idioma::t(u"Não achei uma porta livre neste computador."_s).toStdString());
            _porta = porta;
            _chave = chaveAleatoria();
            const QStringList argumentos = argumentosDoServidor(*pedido, *porta);
            if (pastaDeTrabalho) QDir().mkpath(*pastaDeTrabalho);
            if (pedido->registrarLog && pastaDeTrabalho) {
                const QString caminhoDoLog = *arquivoDeLog();
                // An oversized log is deleted and begun again; a smaller one is continued.
                if (QFileInfo(caminhoDoLog).size() > kLimiteDoLog) QFile::remove(caminhoDoLog);
                auto log = std::make_unique<QFile>(caminhoDoLog);
                // Unbuffered, so the last lines are in the file even if this program dies. A log
                // that cannot be opened does not stop the engine from starting.
                if (log->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
                    const QString cabecalho =
                        u"\n=== "_s + QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) +
                        u' ' + QFileInfo(*executavel).fileName() + u' ' + argumentos.join(u' ') + u'\n';
                    log->write(cabecalho.toUtf8());
                    _log = std::move(log);
                }
            }
            nucleo::Pedido p;
            p.programa = *executavel;
            p.argumentos = argumentos;
            p.pasta = QFileInfo(*executavel).absolutePath();
            p.ambiente = ambienteDoServidor(nucleo::ambienteBase(), {{u"LLAMA_API_KEY"_s, _chave}});
            auto ex = std::make_shared<Execucao>();
            ex->geracao = g;
            ex->processo = std::make_unique<nucleo::Processo>(std::move(p));
            nucleo::Processo* processo = ex->processo.get();
            // The listeners belong to a process that the Execucao owns; a shared pointer inside
            // them would form a cycle and neither would be freed.
            std::weak_ptr<Execucao> fraco = ex;
            connect(processo, &nucleo::Processo::saidaPronta, this, [this, fraco] {
                if (auto e = fraco.lock()) _ouvir(e, false);
            });
            connect(processo, &nucleo::Processo::erroPronto, this, [this, fraco] {
                if (auto e = fraco.lock()) _ouvir(e, true);
            });
            connect(processo, &nucleo::Processo::terminou, this,
                    [this, fraco, g](int codigo, QProcess::ExitStatus status) {
                        auto e = fraco.lock();
                        if (!e) return;
                        // The last lines usually hold the reason for the exit, so both channels
                        // are emptied before explicarSaida looks at them.
                        _ouvir(e, false);
                        _ouvir(e, true);
                        e->saiu = true;
                        if (_geracao != g) return;
                        // An engine ended by a signal has no exit code of its own and is reported
                        // as -1.
                        const int c = status == QProcess::NormalExit ? codigo : -1;
                        if (_log) _log->write("=== saiu com " + QByteArray::number(c) + '\n');
                        if (_execucao == e) {
                            // This runs inside the process's own signal, so deleting it on the
                            // spot would destroy the sender.
                            if (e->processo) e->processo.release()->deleteLater();
                            _execucao.reset();
                        }
                        if (_estado != EstadoDoMotor::desligado) {
                            _estado = EstadoDoMotor::erro;
                            _erro = explicarSaida(c);
                            _notificar();
                        }
                    });
            // Stored before the start is awaited, so a desligar during that wait finds the process
            // and stops it.
            _execucao = ex;
            if (!co_await processo->iniciar()) {
                if (!atual()) co_return;
                throw std::runtime_error(processo->erroDeInicio().toStdString());
            }
            if (!atual()) co_return;
            const qint64 pid = processo->pid();
            const QString marca = processo->marca();
            // The command as the system names it (at most 15 characters): "llama-server", or
            // the program the person named in its place (a wrapper script).
            const QString comando = QFileInfo(*executavel).fileName().left(15);
            // Read right after the start, while the pid still belongs to this engine, for
            // matarOrfao to compare in a later run.
            const std::optional<QString> identidade = co_await identidadeDoMotor(pid, comando);
            if (!atual()) co_return;
            const auto falhaDeSaida = [&] {
                return std::runtime_error((_erro.isEmpty() ? explicarSaida(-1) : _erro).toStdString());
            };
            // Checked before the files are written, so the pid of an engine that has already
            // exited is not recorded.
            if (ex->saiu) {
                if (portaPerdida(tentativa)) continue;
                throw falhaDeSaida();
            }
            if (pastaDeTrabalho) {
                // Without an identity only the pid is saved, and matarOrfao will then signal
                // nothing.
                if (identidade) {
                    QFile f(nomeDoArquivo(*pastaDeTrabalho, u"motor.identidade.json"));
                    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                        // The keys in the order of their names, as earlier versions wrote them.
                        f.write(json::bytes(Json{{"comando", json::js(comando)},
                                                 {"inicio", json::js(*identidade)},
                                                 {"marca", json::js(marca)},
                                                 {"pid", qint64(pid)}}));
                        f.flush();
                    }
                }
                QFile f(nomeDoArquivo(*pastaDeTrabalho, u"motor.pid"));
                if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(QByteArray::number(pid));
            }
            // Each try gets the full time. The steady clock is not moved by changes to the system
            // time.
            const auto prazo = std::chrono::steady_clock::now() + tempoParaLigar;
            const QString saude = u"http://127.0.0.1:"_s + QString::number(*porta) + u"/health"_s;
            const QString chave = _chave;
            bool deNovo = false;
            while (atual()) {
                if (!ex->saiu) {
                    const std::optional<int> status = co_await consultarSaude(saude, chave);
                    if (!atual()) co_return;
                    // Another program may answer on a port the engine failed to get, so a 200
                    // counts only while the engine is running.
                    if (!ex->saiu && status == 200) {
                        _estado = EstadoDoMotor::ligado;
                        _vigiar();
                        _notificar();
                        co_return;
                    }
                }
                if (ex->saiu) {
                    if (!portaPerdida(tentativa)) throw falhaDeSaida();
                    // A continue here would only repeat the polling, so the flag carries the
                    // request for a new port to the outer loop.
                    deNovo = true;
                    break;
                }
                // Tested after the probe, so even a very short limit allows one attempt.
                if (std::chrono::steady_clock::now() > prazo)
                    throw std::runtime_error(
                        idioma::t(u"O modelo demorou demais para carregar. Veja o registro do motor."_s)
                            .toStdString());
                co_await QCoro::sleepFor(intervaloDaSondagem);
            }
            if (deNovo) continue;
            co_return;
        }
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
        falhou = true;
    } catch (...) {
        falha = u"falha desconhecida"_s;
        falhou = true;
    }
    // The failure of an outdated start is dropped: the state now belongs to whoever raised the
    // generation.
    if (!falhou || !atual()) co_return;
    // Stops a child that may still be loading and removes its files. It leaves the state at
    // desligado, so the error is set only afterwards.
    co_await desligar(true);
    if (!eu) co_return;
    _estado = EstadoDoMotor::erro;
    _erro = falha;
    _notificar();
    throw std::runtime_error(falha.toStdString());
}
