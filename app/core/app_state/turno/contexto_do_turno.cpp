// The history a turn sends: the stored messages turned into what the model receives,
// with the person's attachments as images, notes, OCR texts, house attachment marks,
// document texts or PDF files, and the action register of recent answers.

#include "core/app_state/turno/contexto_do_turno.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/turno/janela_do_contexto.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/oferta_de_ferramentas.h"
#include "core/documentos/documentos.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/modo_plano.h"
#include "core/portas/transport_tipos.h"
#include "core/registros/ids.h"
#include "core/registros/uso_do_contexto.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "core/turno/contexto_mencionado.h"
#include "core/turno/extrator_remoto.h"
#include "core/turno/memoria_de_acoes.h"
#include "llm/anthropic.h"
#include "runtime_oficial/runtime_oficial.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// 8 × 1024 × 1024 bytes, that is 8 MiB. Larger PDFs are sent as extracted text instead of as
// files.
constexpr qint64 kMaiorPdfComoArquivo = 8'388'608;
// The most of one attachment read for a turn.
constexpr qint64 kMaiorAnexoLido = 64LL * 1024 * 1024;
// Limits the images read by OCR or given an attachment mark. It does not limit a model with
// vision, which receives the images of all kept messages.
constexpr qsizetype kImagensRecentes = 4;
// Ten minutes in milliseconds: how long a failed OCR or attachment upload is not tried again.
constexpr qint64 kFalhaRecenteMs = 600'000;
// Three days in milliseconds (72 × 3,600,000): the age from which a stored attachment mark is
// renewed.
constexpr qint64 kValidadeDaMarcaMs = 259'200'000;

QString mimeDaImagem(const ContentPart& p) {
    const QString mime = p.mime().value_or(QString());
    return mime.isEmpty() ? u"image/jpeg"_s : mime;
}

// The size of what a Base64 text decodes to, as the limit is counted.
qint64 tamanhoDecodificado(const QByteArray& b64) {
    // Four Base64 characters stand for three bytes, and padding is counted as if it were data: a
    // single byte encodes to four characters and counts as 3.
    return qint64(b64.size()) * 3 / 4;
}

// An attachment's path may come from another device's conversation: a FIFO, a device or a
// file past the ceiling is never read.
std::optional<QByteArray> lerArquivo(const QString& caminho) {
    try {
        return nucleo::lerArquivoEscolhido(caminho, kMaiorAnexoLido);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// Files are read off the interface thread: a turn may carry many images and PDFs.
QCoro::Task<std::optional<QByteArray>> lerForaDaTela(QString caminho) {
    // The work is named before it is awaited: a lambda temporary inside a co_await
    // expression is destroyed twice by this compiler.
    const auto ler = [caminho] { return lerArquivo(caminho); };
    std::optional<QByteArray> bytes = co_await QtConcurrent::run(ler);
    co_return bytes;
}

// The first kImagensRecentes image paths, newest user message and last image first.
QSet<QString> imagensRecentes(const QList<Message>& mensagens) {
    // With images a, b, c in the newest user message and d, e in the one before, the result is c,
    // b, a, e. A path that appears twice takes one place only, and images without a path take
    // none.
    QStringList caminhos;
    for (auto m = mensagens.crbegin(); m != mensagens.crend() && caminhos.size() < kImagensRecentes; ++m) {
        if (m->role != u"user") continue;
        const QList<ContentPart> imagens = m->images();
        for (auto p = imagens.crbegin(); p != imagens.crend() && caminhos.size() < kImagensRecentes; ++p) {
            const QString caminho = p->path().value_or(QString());
            if (!caminho.isEmpty() && !caminhos.contains(caminho)) caminhos << caminho;
        }
    }
    return QSet<QString>(caminhos.cbegin(), caminhos.cend());
}

// Whether a message is an internal note is read from its kept measure: a long conversation's
// texts are not scanned again for every turn.
QList<Message> historicoMantido(const QList<Message>& mensagens, const JanelaDoContexto& janela) {
    // Messages that failed or still wait in the queue are left out along with system texts,
    // summaries, compacted messages and internal notes. The placeholder is looked for only after
    // this filtering, because a queued message stored behind it would otherwise hide it from the
    // check of the last element.
    QList<Message> mantidas;
    for (const Message& m : mensagens) {
        if (m.role == u"system" || m.role == u"summary" || m.compacted) continue;
        if (m.status == QLatin1String(models::statusFalhou) ||
            m.status == QLatin1String(models::statusNaFila))
            continue;
        if (janela.medidaDoTexto(m).interno) continue;
        mantidas << m;
    }
    // The running turn's own placeholder.
    if (!mantidas.isEmpty() && mantidas.last().role == u"assistant" &&
        mantidas.last().status == QLatin1String(models::statusStreaming))
        mantidas.removeLast();
    return mantidas;
}

OutMessage mensagemDeTexto(const QString& papel, const QString& texto) {
    OutMessage o;
    o.role = papel;
    o.content = texto;
    return o;
}

QString notaDeImagensNaoVistas(int n) {
    if (n == 1)
        return u"[a pessoa anexou 1 imagem, mas o modelo escolhido não enxerga imagens; diga isso se a "
               u"pergunta "
               u"depender dela]"_s;
    return u"[a pessoa anexou "_s + QString::number(n) +
           u" imagens, mas o modelo escolhido não enxerga imagens; diga isso se a pergunta depender delas]"_s;
}

QString notaDeDocumentoIlegivel(const QString& nome, const QString& motivo) {
    return u"["_s + idioma::t(u"Documento anexado"_s) + u": "_s + nome + u" — "_s +
           idioma::t(u"o aplicativo não conseguiu ler este arquivo"_s) + u" ("_s + motivo + u"). "_s +
           idioma::t(u"Diga isso a quem perguntou em vez de adivinhar o conteúdo."_s) + u"]"_s;
}

} // namespace

namespace app_state {

QString textoDaImagemPorOcr(int posicao, const QString& texto) {
    const QString n = QString::number(posicao);
    if (texto.trimmed().isEmpty())
        return u"[imagem "_s + n +
               u" anexada pela pessoa: o modelo não a vê; o Lumora leu a imagem por OCR e não achou texto "
               u"escrito "
               u"nela. Diga isso se a pergunta depender dela]"_s;
    return u"[imagem "_s + n +
           u" anexada pela pessoa: o modelo não a vê, então o Lumora leu a imagem por OCR. Diga à pessoa que "
           u"leu "
           u"a imagem por OCR. Texto escrito na imagem:\n"_s +
           texto.trimmed() + u"\n— fim do texto da imagem "_s + n + u"]"_s;
}

// Walks from the newest document to the oldest and stops at two distinct paths. A part that does
// not declare its size counts as 0 and passes here; montarContexto measures the file itself before
// sending it.
QSet<QString> pdfsQueViajamComoArquivo(const QList<Message>& mensagens) {
    QSet<QString> caminhos;
    for (auto m = mensagens.crbegin(); m != mensagens.crend(); ++m) {
        if (m->role != u"user") continue;
        const QList<ContentPart> docs = m->docs();
        for (auto p = docs.crbegin(); p != docs.crend(); ++p) {
            const QString caminho = p->path().value_or(QString());
            if (p->mime().value_or(QString()) != u"application/pdf" || caminho.isEmpty() ||
                p->tamanho().value_or(0) > kMaiorPdfComoArquivo)
                continue;
            caminhos.insert(caminho);
            if (caminhos.size() == 2) return caminhos;
        }
    }
    return caminhos;
}

// Account synchronisation is required in both cases; on top of it, either the mode is on or the
// model has that exact name, ignoring case and outer spaces.
bool pdfViajaComoArquivo(bool sincronizaConta, bool modoZu, const QString& modelo) {
    return sincronizaConta && (modoZu || modelo.trimmed().toLower() == u"vandrel");
}

} // namespace app_state

// Works out once what the provider can receive, then builds the list in order: the stored summary,
// then each kept message with its own text first, its attachments' texts after it and the action
// register last. The arguments are taken by value because the coroutine suspends on file reads and
// remote calls, during which the caller's list may change.
QCoro::Task<QList<OutMessage>> MotorDoTurno::montarContexto(ProviderProfile perfil, Conversation conversa,
                                                            QList<Message> mensagens, Zona zona) {
    const QString modelo = conversa.model.isEmpty() ? perfil.model : conversa.model;
    const bool contaOficial = perfil.usaContaOficial();
    const bool runtimeSemImagens =
        contaOficial && !runtime_oficial::runtimeOficialRecebeImagem(perfil.runtimeId);
    // Three parties must agree: the profile, the model of this conversation and, for an official
    // account, its runtime. If one refuses, images take the OCR or note path below.
    const bool visao = perfil.supportsVision &&
                       _anfitriao.ofertaDeFerramentas().capacidadeDoModeloEm(conversa, u"visao"_s) &&
                       !runtimeSemImagens;
    const bool ocrPermitido = contaOficial && !visao && ExtratorRemoto::disponivel();
    // Marks do not depend on vision, so the same image may travel both as an image and as a mark.
    // They need the house tools to be available in the conversation, and an official account's
    // runtime must accept MCP.
    const bool marcas = perfil.presetId != u"lumora" && !perfil.zuSync &&
                        !(contaOficial && !runtime_oficial::runtimeOficialRecebeMcp(perfil.runtimeId)) &&
                        _anfitriao.ajustes().mcpDaCasaNaConversa(conversa) && ExtratorRemoto::disponivel();
    const bool documentosAnthropic =
        perfil.kind == ProviderKind::anthropic && AnthropicTransport::aceitaDocumento(modelo);

    const QSet<QString> recentes = imagensRecentes(mensagens);
    const QList<Message> mantidas = historicoMantido(mensagens, _anfitriao.janelaDoContexto());
    QSet<QString> pdfsComoArquivo;
    // A model that takes documents through the Anthropic transport handles PDFs on its own path
    // further down, so this set stays empty for it and the two routes never send the same file
    // twice.
    if (!documentosAnthropic) {
        const bool modoZu = !ModoPlano::ativo(zona) && conversa.zu && _anfitriao.sessaoDaConta().conta() &&
                            _anfitriao.sessaoDaConta().conta()->zu_mode;
        if (app_state::pdfViajaComoArquivo(perfil.zuSync, modoZu, modelo))
            pdfsComoArquivo = app_state::pdfsQueViajamComoArquivo(mantidas);
    }

    QList<OutMessage> saida;
    QString resumo;
    // When more than one summary is stored, the last one wins. It goes out as a user message
    // followed by a short assistant reply, so the roles still alternate when the first kept
    // message is the person's.
    for (const Message& m : std::as_const(mensagens))
        if (m.role == u"summary") resumo = m.text();
    if (!resumo.isEmpty()) {
        saida << mensagemDeTexto(
            u"user"_s,
            u"Resumo do que já foi conversado antes (não responda a isto, só use como contexto):\n"_s +
                resumo);
        saida << mensagemDeTexto(u"assistant"_s, u"Certo, tenho o contexto anterior."_s);
    }

    const QSet<QString> comRegistro = memoria_de_acoes::respostasQueLevamRegistro(mantidas);
    for (const Message& m : mantidas) {
        const bool usuario = m.role == u"user";
        const bool assistente = m.role == u"assistant";
        OutMessage o;
        o.role = assistente ? u"assistant"_s : u"user"_s;
        const QList<ContentPart> imagens = m.images();

        if (visao)
            for (const ContentPart& p : imagens)
                if (const auto b64 = co_await _emBase64(p.path()))
                    o.imagens << ImagemB64{*b64, mimeDaImagem(p)};

        QStringList extras;
        QStringList mencoes;
        for (const ContentPart& p : m.parts)
            if (p.type() == u"mencao") mencoes << p.text().value_or(QString());
        if (usuario) {
            if (const QString bloco = ContextoMencionado::lerContexto(mencoes); !bloco.isEmpty())
                extras << bloco;
        }

        // An image's number is its position among all images of the message, not among those that
        // were read. With three images of which only the second was read, the text speaks of image
        // 2 and the note counts 2 unseen. An empty text is still a reading and says that no
        // writing was found; only nullopt counts as unseen.
        if (!visao && usuario && !imagens.isEmpty()) {
            int naoVistas = 0;
            for (qsizetype i = 0; i < imagens.size(); ++i) {
                std::optional<QString> lido;
                if (ocrPermitido && recentes.contains(imagens[i].path().value_or(QString())))
                    lido = co_await _textoDaImagemPorOcr(imagens[i]);
                if (lido)
                    extras << app_state::textoDaImagemPorOcr(int(i + 1), *lido);
                else
                    ++naoVistas;
            }
            if (naoVistas > 0) extras << notaDeImagensNaoVistas(naoVistas);
        }

        if (marcas && usuario)
            for (const ContentPart& p : imagens)
                if (recentes.contains(p.path().value_or(QString())))
                    if (const auto marca = co_await marcaDeAnexoDaImagem(p)) extras << *marca;

        for (const ContentPart& p : m.docs()) {
            const QString nome = p.nome().value_or(QString()).isEmpty() ? u"documento"_s : *p.nome();
            const QString caminho = p.path().value_or(QString());
            const bool pdf = p.mime().value_or(QString()) == u"application/pdf";
            // Whole PDFs travel only up to the same size the house engine takes, so that a
            // long conversation cannot grow into requests every provider refuses.
            const bool cabe = !caminho.isEmpty() && QFileInfo(caminho).size() <= kMaiorPdfComoArquivo;
            if (documentosAnthropic && pdf && cabe) {
                // The size is checked again on the bytes actually read, as the file may have
                // changed since it was measured. A PDF attached here skips the rest of the loop;
                // one that could not be read or is too large falls through to its text or to the
                // note.
                if (const auto b64 = co_await _emBase64(caminho);
                    b64 && tamanhoDecodificado(*b64) <= kMaiorPdfComoArquivo) {
                    o.documentos << DocumentoB64{*b64, u"application/pdf"_s, nome};
                    continue;
                }
            }
            // Unlike the Anthropic case there is no continue: the extracted text goes along with
            // the file, or the unreadable note does when there is no text.
            if (!documentosAnthropic && pdfsComoArquivo.contains(caminho) && cabe)
                if (const auto b64 = co_await _emBase64(caminho);
                    b64 && tamanhoDecodificado(*b64) <= kMaiorPdfComoArquivo)
                    o.documentos << DocumentoB64{*b64, u"application/pdf"_s, nome};
            std::optional<QString> texto;
            if (p.lido()) texto = co_await _textoDoDocumento(p);
            if (texto && !texto->trimmed().isEmpty())
                extras << Documentos::paraOModelo(nome, *texto);
            else
                extras << notaDeDocumentoIlegivel(nome, p.motivo().value_or(QString()).isEmpty()
                                                            ? idioma::t(u"formato não suportado"_s)
                                                            : *p.motivo());
        }

        QString autor;
        if (usuario)
            if (const auto a = m.autor(); a && !a->texto("nome").trimmed().isEmpty())
                autor = u"["_s + a->texto("nome").trimmed() + u"] "_s;
        // An assistant's text passes through the filter for internal context, so that internal
        // blocks are not sent back to the model. A person's text goes as written, preceded by the
        // author's name in brackets when the message has one.
        const QString principal =
            assistente ? contexto_interno::textoPublicoDoModelo(m.text()).trimmed() : autor + m.text();

        QStringList blocos{principal};
        blocos << extras;
        if (assistente && comRegistro.contains(m.id)) blocos << memoria_de_acoes::registroDeAcoes(m.acoes);
        // Empty blocks are dropped before joining; an image sent without words would otherwise
        // begin with a blank separator.
        blocos.removeAll(QString());
        o.content = blocos.join(u"\n\n"_s);

        if (usuario) {
            if (!mencoes.isEmpty()) o.textoPublico = m.text();
            for (const QString& t : mencoes)
                o.mencoesPublicas << Json{{"type", "mencao"}, {"text", json::js(t)}};
        }
        // A message left with no text, image or document is not sent at all.
        if (!o.content.isEmpty() || !o.imagens.isEmpty() || !o.documentos.isEmpty()) saida << o;
    }
    co_return saida;
}

// The text stored beside the document is tried first, since it spares parsing the document again.
// If it is absent or cannot be read, the document itself is parsed off the interface thread.
// Nullopt makes the caller write the unreadable note.
QCoro::Task<std::optional<QString>> MotorDoTurno::_textoDoDocumento(ContentPart parte) {
    const QString aoLado = parte.caminhoDoTexto();
    if (!parte.path().value_or(QString()).isEmpty() && QFileInfo(aoLado).isFile())
        if (const auto bytes = co_await lerForaDaTela(aoLado)) co_return QString::fromUtf8(*bytes);
    const QString caminho = parte.path().value_or(QString());
    if (caminho.isEmpty()) co_return std::nullopt;
    const auto ler = [caminho] { return Documentos::ler(caminho); };
    const Documentos::Leitura leitura = co_await QtConcurrent::run(ler);
    if (leitura.ok()) co_return leitura.texto;
    co_return std::nullopt;
}

// Reading and encoding both happen in the worker thread, because encoding a large file would also
// hold up the interface. The path is copied into the closure, which therefore does not depend on
// the argument.
QCoro::Task<std::optional<QByteArray>> MotorDoTurno::_emBase64(std::optional<QString> caminho) {
    if (!caminho || caminho->isEmpty()) co_return std::nullopt;
    const auto codificar = [c = *caminho]() -> std::optional<QByteArray> {
        const auto bytes = lerArquivo(c);
        if (!bytes) return std::nullopt;
        return bytes->toBase64();
    };
    std::optional<QByteArray> b64 = co_await QtConcurrent::run(codificar);
    co_return b64;
}

// Entries expire by age and are not removed here: a failure stored at 1,000,000 blocks until just
// before 1,600,000. The keys carry the prefix "ocr:" or "anexo:", so a failed OCR does not block
// the mark of the same image.
bool MotorDoTurno::_falhouHaPouco(const QString& chave) const {
    const auto it = _falhasRecentes.constFind(chave);
    return it != _falhasRecentes.cend() && app_state::nowMs() - *it < kFalhaRecenteMs;
}

// Results are kept by path, so an image that stays in the history is sent to OCR once and not on
// every turn. A file that cannot be read locally is not stored as a failure and is tried again
// next time; only a failed remote reading starts the ten-minute pause.
QCoro::Task<std::optional<QString>> MotorDoTurno::_textoDaImagemPorOcr(ContentPart imagem) {
    const QString caminho = imagem.path().value_or(QString());
    if (caminho.isEmpty()) co_return std::nullopt;
    if (const auto it = _textoOcrDaImagem.constFind(caminho); it != _textoOcrDaImagem.cend()) co_return *it;
    const QString chave = u"ocr:"_s + caminho;
    if (_falhouHaPouco(chave)) co_return std::nullopt;
    const auto bytes = co_await lerForaDaTela(caminho);
    if (!bytes) co_return std::nullopt;
    const LeituraDoc leitura = co_await ExtratorRemoto::lerImagem(*bytes, mimeDaImagem(imagem));
    if (leitura.ok()) {
        _textoOcrDaImagem.insert(caminho, leitura.texto);
        co_return leitura.texto;
    }
    // An image without writing is an answer too, and is not asked again.
    if (leitura.motivo == QString::fromUtf16(ExtratorRemoto::kSemTextoNaImagem)) {
        _textoOcrDaImagem.insert(caminho, QString());
        co_return QString();
    }
    _falhasRecentes.insert(chave, app_state::nowMs());
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> MotorDoTurno::marcaDeAnexoDaImagem(ContentPart imagem) {
    const QString caminho = imagem.path().value_or(QString());
    if (caminho.isEmpty()) co_return std::nullopt;
    const auto guardada = _marcasDeAnexo.constFind(caminho);
    // The old mark is copied out before any suspension, because another call may insert into the
    // hash meanwhile and leave the iterator invalid.
    const std::optional<QString> antiga =
        guardada != _marcasDeAnexo.cend() ? std::optional(guardada->marca) : std::nullopt;
    if (guardada != _marcasDeAnexo.cend() && app_state::nowMs() - guardada->em < kValidadeDaMarcaMs)
        co_return antiga;
    const QString chave = u"anexo:"_s + caminho;
    // While a renewal fails, an expired mark still serves.
    if (_falhouHaPouco(chave)) co_return antiga;
    const auto bytes = co_await lerForaDaTela(caminho);
    if (!bytes) co_return std::nullopt;
    const LeituraDoc leitura = co_await ExtratorRemoto::guardarAnexo(*bytes, mimeDaImagem(imagem));
    if (leitura.ok()) {
        _marcasDeAnexo.insert(caminho, MarcaDeAnexo{app_state::nowMs(), leitura.texto});
        co_return leitura.texto;
    }
    _falhasRecentes.insert(chave, app_state::nowMs());
    // Looked up afresh after the awaits: another call may have renewed the mark while this one was
    // failing, and then the newer mark is returned. Otherwise the expired one serves, or nothing
    // if there was none.
    const auto atual = _marcasDeAnexo.constFind(caminho);
    co_return atual != _marcasDeAnexo.cend() ? std::optional(atual->marca) : std::nullopt;
}
