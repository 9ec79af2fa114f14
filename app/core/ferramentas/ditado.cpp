/*
 * Records speech through an installed service, sends the recording to a speech-to-text server and
 * hands the text to the target named at the start. Ditado holds the state: comecar sets the target
 * and the recording flag, parar trades recording for transcribing, waits for the service and then
 * calls the target, with mudou telling listeners of each change. servicoDoGravador builds such a
 * service on a GravadorDeAudio, and its stop half runs transcrever and then deletes the file.
 * conferirServidor and transcrever pick the profile the same way, so the check asks the server
 * that would do the work. definirServico must come first, since comecar and parar do nothing
 * without a service.
 */
#include "core/ferramentas/ditado.h"

#include "core/base/depuracao.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/transport_http.h"
#include "core/texto/texto_traduzivel.h"
#include "data/store_cofre.h"
#include "plataforma/gravador_de_audio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The largest recording the transcription service takes.
constexpr qint64 kMaiorGravacao = 26'214'400;

// The profile that transcribes: the account's, else the active provider.
std::optional<app_state::PerfilDeSync> perfilQueTranscreve() {
    // With no account installed there is no profile: conferirServidor then leaves the availability
    // alone, and transcrever throws an error meant for the person.
    const app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta) return std::nullopt;
    if (auto sync = conta->provedorDaSincronia()) return sync;
    return conta->provedorAtivo();
}

// The id is taken by value because the coroutine may suspend while the key is fetched, after the
// caller's own text is gone.
QCoro::Task<QString> chaveDe(QString idDoPerfil) {
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta) co_return QString();
    co_return co_await conta->chaveDoPerfil(std::move(idDoPerfil));
}

void apagar(const QString& caminho) {
    if (!caminho.isEmpty()) QFile::remove(caminho);
}

} // namespace

void Ditado::definirServico(std::optional<Servico> servico) {
    _servico = std::move(servico);
    // A new service resets the availability to unknown until a check answers; removing the service
    // makes it false at once.
    _disponivel = _servico ? std::optional<bool>() : std::optional<bool>(false);
    Q_EMIT mudou();
}

void Ditado::definirDisponivel(std::optional<bool> disponivel) {
    _disponivel = disponivel;
    Q_EMIT mudou();
}

QString Ditado::tomarErro() {
    return std::exchange(_erro, QString());
}

void Ditado::comecar(QObject* dono, Alvo alvo) {
    // A start is ignored while a recording or its transcription is under way, so the owner and
    // target of the running dictation are not overwritten.
    if (_gravando || _transcrevendo || !_servico) return;
    // The service starts before any state changes; on an error the flags, owner and target stay as
    // they were and only the error text is kept.
    if (const std::optional<QString> erro = _servico->comecar()) {
        _erro = *erro;
        Q_EMIT mudou();
        return;
    }
    _dono = dono;
    _alvo = std::move(alvo);
    _gravando = true;
    _inicioMs = relogio::agoraMs();
    Q_EMIT mudou();
}

QCoro::Task<> Ditado::parar() {
    if (!_gravando || !_servico) co_return;
    // The flags change before the first wait, so a second parar returns at once and comecar is
    // refused until the transcription ends.
    _gravando = false;
    _transcrevendo = true;
    Q_EMIT mudou();
    QString final;
    try {
        auto fim = _servico->parar();
        final = co_await std::move(fim);
    } catch (const std::exception& e) {
        // The failure becomes the text that tomarErro gives out, and the final text stays empty,
        // so the target is not called.
        _erro = QString::fromUtf8(e.what());
    }
    _transcrevendo = false;
    // The target is moved out before the signals below, so a listener that changes the dictation
    // cannot swap the target this text belongs to.
    const Alvo alvo = std::exchange(_alvo, nullptr);
    if (!_parcial.isEmpty()) {
        _parcial.clear();
        Q_EMIT parcialMudou();
    }
    Q_EMIT mudou();
    // A transcription of nothing but white space counts as no text; otherwise the target gets it
    // as the service answered it.
    if (alvo && !final.trimmed().isEmpty()) alvo(final);
    _dono = nullptr;
}

void Ditado::definirParcial(const QString& texto) {
    // A repeated partial text raises no signal, so listeners are not redrawn for nothing.
    if (_parcial == texto) return;
    _parcial = texto;
    Q_EMIT parcialMudou();
}

QCoro::Task<> Ditado::conferirServidor() {
    const std::optional<app_state::PerfilDeSync> perfil = perfilQueTranscreve();
    if (!perfil) co_return;
    try {
        auto lendo = chaveDe(perfil->id);
        const QString chave = co_await std::move(lendo);
        transport::PedidoHttp pedido(ditado::enderecoDaSaude(perfil->baseUrl));
        pedido.definirCabecalho("authorization", "Bearer " + chave.toUtf8());
        pedido.levaSegredo = true;
        pedido.limiteCabecalhoMs = 8'000;
        auto cliente = transport::newClient();
        auto envio = transport::sendOrThrow(*cliente, std::move(pedido));
        const std::unique_ptr<transport::RespostaHttp> resposta = co_await std::move(envio);
        // An error status says nothing about transcription, so the availability keeps its value,
        // as it does for an answer without an "audio_stt" object.
        if (resposta->status() > 399) co_return;
        auto lendoCorpo = resposta->corpo();
        const QByteArray corpo = co_await std::move(lendoCorpo);
        const Json dados = json::ler(corpo);
        if (!dados.is_object()) co_return;
        const auto stt = dados.find("audio_stt");
        if (stt == dados.end() || !stt->is_object()) co_return;
        const auto status = stt->find("status");
        // A missing status reads as empty text and a non-text one as its JSON form, so a status of
        // true becomes "true", which is not "ok" and gives false.
        const QString texto = status == stt->end()  ? QString()
                              : status->is_string() ? json::qs(*status)
                                                    : QString::fromStdString(status->dump());
        definirDisponivel(texto == u"ok"_s);
    } catch (...) {
        depuracao::escrever(u"[ditado] nao conferi o servidor: "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

namespace ditado {

QUrl enderecoDaSaude(const QString& baseUrl) {
    const QUrl base(baseUrl.trimmed());
    // The address is built from nothing rather than edited, so the base's path, query and user
    // details are left behind: a base path "/v1" ends as "/health". A port of -1 means the base
    // named none.
    QUrl u;
    u.setScheme(base.scheme());
    u.setHost(base.host());
    if (base.port() != -1) u.setPort(base.port());
    u.setPath(u"/health"_s);
    return u;
}

QUrl enderecoDaTranscricao(const QString& baseUrl) {
    // Here the base is edited in place and keeps its path: "/v1//" loses both slashes and becomes
    // "/v1/audio/transcriptions".
    QUrl u(baseUrl.trimmed());
    QString caminho = u.path();
    while (caminho.endsWith(u'/'))
        caminho.chop(1);
    u.setPath(caminho + u"/audio/transcriptions"_s);
    return u;
}

qint64 limiteDaTranscricaoMs(qint64 bytes) {
    const double mib = double(bytes) / (1024.0 * 1024.0);
    // 2 MiB gives 2 * 30 + 90 = 150 s, answered as 150000 ms. From 9 MiB on the sum reaches the
    // ceiling, so a 25 MiB recording also waits 360 s.
    const double segundos = std::clamp(mib * 30.0 + 90.0, 90.0, 360.0);
    return qint64(std::llround(segundos)) * 1000;
}

QString caminhoDaGravacao(qint64 agoraUs) {
    return QDir(QDir::tempPath()).filePath(u"ditado-"_s + QString::number(agoraUs) + u".m4a"_s);
}

QCoro::Task<QString> transcrever(QString caminho) {
    const std::optional<app_state::PerfilDeSync> perfil = perfilQueTranscreve();
    if (!perfil)
        throw ErroDoDitado(QStringLiteral(TEXTO_TRADUZIVEL("Sem provedor configurado para transcrever.")));
    const QString falhou = QStringLiteral(TEXTO_TRADUZIVEL("Não consegui transcrever agora."));
    try {
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::ReadOnly)) throw std::runtime_error("recording unreadable");
        QByteArray audio;
        // The oversize case is turned into its own message here; the outer handler for
        // ErroDoDitado passes it on unchanged instead of replacing it with the general one.
        try {
            audio = nucleo::lerDispositivo(arquivo, kMaiorGravacao, caminho);
        } catch (const nucleo::LeituraExcedida&) {
            throw ErroDoDitado(
                QStringLiteral(TEXTO_TRADUZIVEL("A gravação passou do tamanho que a transcrição aceita (25 "
                                                "MB). Grave um trecho mais curto.")));
        }
        // The key is fetched before the request is built, so a vault that cannot answer ends the
        // call with nothing sent.
        auto lendo = chaveDe(perfil->id);
        const QString chave = co_await std::move(lendo);

        // The same boundary must appear in the Content-Type header and around both parts, and the
        // last one carries the closing "--". The microsecond clock makes it differ between
        // requests.
        const QByteArray fronteira = "lumora-ditado-" + QByteArray::number(relogio::agoraUs());
        QByteArray corpo;
        corpo += "--" + fronteira + "\r\n";
        corpo += "Content-Disposition: form-data; name=\"model\"\r\n\r\n";
        corpo += "whisper-1\r\n";
        corpo += "--" + fronteira + "\r\n";
        corpo += "Content-Disposition: form-data; name=\"file\"; filename=\"" +
                 QFileInfo(caminho).fileName().toUtf8() + "\"\r\n";
        corpo += "Content-Type: application/octet-stream\r\n\r\n";
        corpo += audio;
        // The line break before the boundary belongs to the delimiter, not to the audio bytes.
        corpo += "\r\n--" + fronteira + "--\r\n";

        transport::PedidoHttp pedido(enderecoDaTranscricao(perfil->baseUrl), "POST");
        pedido.definirCabecalho("authorization", "Bearer " + chave.toUtf8());
        pedido.definirCabecalho("Content-Type", "multipart/form-data; boundary=" + fronteira);
        pedido.corpo = corpo;
        pedido.levaSegredo = true;
        pedido.limiteCabecalhoMs = limiteDaTranscricaoMs(audio.size());
        auto cliente = transport::newClient();
        auto envio = transport::sendOrThrow(*cliente, std::move(pedido));
        const std::unique_ptr<transport::RespostaHttp> resposta = co_await std::move(envio);
        // The body is read before the status is judged, so the server's own explanation of an
        // error reaches the log while the person sees the general message.
        auto lendoCorpo = resposta->corpo();
        const QByteArray texto = co_await std::move(lendoCorpo);
        if (resposta->status() > 399) {
            depuracao::escrever(u"[ditado] "_s + QString::number(resposta->status()) + u": "_s +
                                QString::fromUtf8(texto));
            throw ErroDoDitado(falhou);
        }
        const Json dados = json::ler(QString::fromUtf8(texto));
        // An answer that is not an object, or has no "text", counts as a recording in which
        // nothing was heard, not as a failure.
        if (!dados.is_object()) co_return QString();
        const auto campo = dados.find("text");
        if (campo == dados.end()) co_return QString();
        co_return (campo->is_string() ? json::qs(*campo) : QString::fromStdString(campo->dump())).trimmed();
    } catch (const ErroDoDitado&) {
        throw;
    } catch (const CofreIndisponivel& e) {
        // The recording never leaves without the key; the person is told why.
        depuracao::escrever(u"[ditado] "_s + e.mensagem());
        throw ErroDoDitado(
            QStringLiteral(TEXTO_TRADUZIVEL("O cofre de senhas do sistema não respondeu — nada foi enviado "
                                            "sem a chave. Desbloqueie o cofre e tente de novo.")));
    } catch (...) {
        depuracao::escrever(u"[ditado] "_s + depuracao::textoDoErro(std::current_exception()));
        throw ErroDoDitado(falhou);
    }
}

namespace {

// Its arguments are copies: the service that started it may be replaced while it runs.
QCoro::Task<QString> pararEtranscrever(std::shared_ptr<GravadorDeAudio> gravador,
                                       std::shared_ptr<QString> caminho) {
    // The path is taken out before the first wait, so the shared slot is free and a later start
    // can store its own path without this stop deleting the wrong file.
    const QString lembrado = std::exchange(*caminho, QString());
    QString arquivo;
    QString texto;
    std::exception_ptr falha;
    try {
        auto fim = gravador->parar();
        arquivo = co_await std::move(fim);
        // A recorder that answers no path is taken to have written where comecar asked it to.
        if (arquivo.isEmpty()) arquivo = lembrado;
        const QFileInfo info(arquivo);
        if (!arquivo.isEmpty() && info.exists() && info.size() >= kMenorGravacao) {
            auto pedido = transcrever(arquivo);
            texto = co_await std::move(pedido);
        }
    } catch (...) {
        // The failure is held back so that the file is deleted on both outcomes, and only then
        // thrown on to Ditado::parar.
        falha = std::current_exception();
    }
    apagar(arquivo.isEmpty() ? lembrado : arquivo);
    if (falha) std::rethrow_exception(falha);
    co_return texto;
}

} // namespace

Ditado::Servico servicoDoGravador(std::shared_ptr<GravadorDeAudio> gravador) {
    // Both halves of the service share this slot: comecar writes the path and parar consumes it.
    auto caminho = std::make_shared<QString>();
    Ditado::Servico s;
    s.comecar = [gravador, caminho]() -> std::optional<QString> {
        *caminho = caminhoDaGravacao(relogio::agoraUs());
        std::optional<QString> erro;
        try {
            erro = gravador->comecar(*caminho);
        } catch (const std::exception& e) {
            erro = QString::fromUtf8(e.what());
        }
        // A failed start deletes whatever the recorder may have left at the path and clears the
        // slot, so no later stop can pick it up.
        if (erro) {
            apagar(*caminho);
            caminho->clear();
        }
        return erro;
    };
    s.parar = [gravador, caminho]() { return pararEtranscrever(gravador, caminho); };
    return s;
}

} // namespace ditado
