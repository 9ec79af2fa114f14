/*
 * Links generated media and tool results to the actions that show them, and decides what may be
 * kept, where and in what form. A tool result goes through prepararMidiasDaFerramenta, which joins
 * the tool's own media with those in its JSON answer and turns raw images into previews through
 * guardarPreviaDaAcao. Previews go to the library folder, or stay inline as "data:" text when
 * anything is sensitive or ephemeral. Captures over the inline limits become placeholders with no
 * source. The remaining functions work on lists already built: they find the owning action, merge
 * a finished medium, filter addresses and trim old captures.
 */
#include "core/ferramentas/midias_geradas.h"

#include "core/projetos/casa_lumora.h"
#include "core/registros/midias_ferramenta.h"
#include "core/registros/models_partes.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QSet>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace midias_ferramenta {

namespace {

// An empty thumbnail never matches, so an empty address can match only a medium whose source is
// empty, such as a placeholder.
bool guarda(const MidiaDaAcao& m, const QString& endereco) {
    return m.fonte == endereco || (!m.miniatura.isEmpty() && m.miniatura == endereco);
}

bool enderecoDaWeb(const QString& s) {
    const QUrl url(s, QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    return url.isValid() && (esquema == "http"_L1 || esquema == "https"_L1) && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}

// A file the app itself keeps in its library (a plain path or a "file" address).
bool arquivoDaBiblioteca(const QString& s) {
    const QUrl url(s, QUrl::TolerantMode);
    QString caminho;
    if (url.scheme().compare("file"_L1, Qt::CaseInsensitive) == 0)
        caminho = url.toLocalFile();
    else if (url.scheme().isEmpty() && QDir::isAbsolutePath(s))
        caminho = s;
    return !caminho.isEmpty() && casa_lumora::dentroDaBiblioteca(caminho);
}

// Narrower than referenciaDoServidor: library files are refused too, because this one judges what
// a tool's JSON names.
bool webOuPrivada(const QString& s) {
    return enderecoDaWeb(s) || models::ehFontePrivadaDeMidia(s);
}

// The normalised web address of a tool result's detail (or of its JSON "url"); empty
// when it is none.
QString origemDoDetalhe(const QString& detalhe) {
    // Text that is not JSON makes the parser throw; the catch then leaves the trimmed detail
    // itself to be tried as the address.
    QString texto = detalhe.trimmed();
    try {
        const Json j = json::ler(texto.toStdString());
        if (const Json* url = json::campo(j, "url"); j.is_object() && url && url->is_string())
            texto = json::qs(*url);
    } catch (...) {
    }
    if (!enderecoDaWeb(texto)) return {};
    return QUrl(texto, QUrl::StrictMode).toString(QUrl::FullyEncoded);
}

// Stands in for an image whose bytes are not kept: source and thumbnail stay empty, and both flags
// are set.
MidiaDaAcao marcadorDe(const QString& mime, const QString& nome, const QString& origem) {
    MidiaDaAcao m;
    m.mime = mime;
    m.nome = nome;
    m.origem = origem;
    m.sensivel = true;
    m.efemera = true;
    return m;
}

bool referenciaDoServidor(const QString& s) {
    return enderecoDaWeb(s) || models::ehFontePrivadaDeMidia(s) || arquivoDaBiblioteca(s);
}

// Decodes on a worker: a large image must not stall the interface.
std::optional<QByteArray> miniaturaPng(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader leitor(&buffer);
    // The size is asked for before decoding, so an image with too many pixels is refused without
    // allocating them. An image whose size cannot be told is refused as well.
    const QSize tamanho = leitor.size();
    if (tamanho.width() < 1 || tamanho.height() < 1) return std::nullopt;
    // Widened to qint64 first, since the product of two int sides can overflow.
    if (qint64(tamanho.width()) * tamanho.height() > 64'000'000) return std::nullopt;
    const int maior = std::max(tamanho.width(), tamanho.height());
    // Fits the longer side into 160 and never enlarges: 4000x3000 has factor 0.04 and becomes
    // 160x120, while 100x50 stays as it is. For 10000x20 the height rounds to 0, and the clamp
    // below lifts it to 1.
    const double fator = maior > 160 ? 160.0 / maior : 1.0;
    const QSize alvo(std::clamp(int(std::lround(tamanho.width() * fator)), 1, 160),
                     std::clamp(int(std::lround(tamanho.height() * fator)), 1, 160));
    leitor.setScaledSize(alvo);
    const QImage imagem = leitor.read();
    if (imagem.isNull()) return std::nullopt;
    QByteArray png;
    QBuffer saida(&png);
    saida.open(QIODevice::WriteOnly);
    if (!imagem.save(&saida, "PNG") || png.isEmpty()) return std::nullopt;
    return png;
}

bool gravarSeFaltar(const QString& caminho, const QByteArray& bytes) {
    // An existing file counts as success because the callers name files by the hash of the image,
    // so the same name means the same content.
    if (QFileInfo::exists(caminho)) return true;
    // QSaveFile puts the file under its final name only on commit, so a failed write leaves no
    // partial file for the existence check to accept later.
    QSaveFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

} // namespace

// Tries the strongest evidence first: the action's id, then the address, then the tool's name. An
// id that matches nothing falls through to the next test.
qsizetype etapaDaMidiaGerada(const QList<AcaoDaIa>& acoes, const QString& endereco, const QString& tipo,
                             const QString& id) {
    if (!id.isEmpty())
        for (qsizetype i = 0; i < acoes.size(); ++i)
            if (acoes[i].id() == id) return i;
    if (!endereco.isEmpty()) {
        qsizetype achada = -1;
        int quantas = 0;
        for (qsizetype i = 0; i < acoes.size(); ++i)
            if (std::any_of(acoes[i].midias().cbegin(), acoes[i].midias().cend(),
                            [&](const MidiaDaAcao& m) { return guarda(m, endereco); })) {
                achada = i;
                ++quantas;
            }
        if (quantas == 1) return achada;
        // Several actions holding the address is already ambiguous, so the tool names are not
        // tried; they are consulted only when no action holds it.
        if (quantas > 1) return -1;
    }
    const QStringList nomes =
        tipo == "3d"_L1      ? QStringList{u"gerar_3d"_s, u"generate_3d"_s}
        : tipo == "video"_L1 ? QStringList{u"gerar_video"_s, u"generate_video"_s}
                             : QStringList{u"gerar_imagem"_s, u"generate_image"_s, u"image_generation"_s};
    qsizetype achada = -1;
    int quantas = 0;
    for (qsizetype i = 0; i < acoes.size(); ++i) {
        const QString& f = acoes[i].ferramenta();
        // Also accepts a prefixed tool name: "x__gerar_video" matches "gerar_video", but
        // "x_gerar_video" does not.
        if (std::any_of(nomes.cbegin(), nomes.cend(),
                        [&](const QString& n) { return f == n || f.endsWith("__"_L1 + n); })) {
            achada = i;
            ++quantas;
        }
    }
    return quantas == 1 ? achada : -1;
}

bool midiaGeradaSensivel(const QList<AcaoDaIa>& acoes, const QString& endereco) {
    // Without this, an empty address would match any sensitive placeholder, whose source is empty.
    if (endereco.isEmpty()) return false;
    for (const AcaoDaIa& a : acoes)
        for (const MidiaDaAcao& m : a.midias())
            if (m.sensivel && guarda(m, endereco)) return true;
    return false;
}

// Only the first matching medium is changed; its position in the list is kept.
QList<MidiaDaAcao> mesclarMidiaGerada(const QList<MidiaDaAcao>& midias, const MidiaDaAcao& nova,
                                      const QString& chave) {
    QList<MidiaDaAcao> lista = midias;
    for (MidiaDaAcao& e : lista) {
        if (!guarda(e, chave) && !(!nova.fonte.isEmpty() && guarda(e, nova.fonte))) continue;
        MidiaDaAcao r;
        auto escolher = [](const QString& n, const QString& v) { return n.isEmpty() ? v : n; };
        // An image entry is overwritten field by field, and a blank field in the new medium keeps
        // the old value.
        if (e.mime.startsWith("image/"_L1)) {
            r.fonte = escolher(nova.fonte, e.fonte);
            r.miniatura = escolher(nova.miniatura, e.miniatura);
            r.mime = escolher(nova.mime, e.mime);
            r.nome = escolher(nova.nome, e.nome);
            r.origem = escolher(nova.origem, e.origem);
        } else {
            // Any other entry, such as a video, keeps its own source and details; the new medium's
            // source becomes its thumbnail.
            r.fonte = e.fonte;
            r.miniatura = escolher(nova.fonte, e.miniatura);
            r.mime = e.mime;
            r.nome = e.nome;
            r.origem = e.origem;
        }
        // The flags can only be switched on by a merge, so a sensitive medium stays sensitive.
        r.sensivel = e.sensivel || nova.sensivel;
        r.efemera = e.efemera || nova.efemera;
        e = r;
        return lista;
    }
    lista << nova;
    return lista;
}

QCoro::Task<std::optional<MidiaDaAcao>> guardarPreviaDaAcao(QByteArray bytes, QString mime,
                                                            OpcoesDaPrevia opcoes) {
    if (bytes.isEmpty() || bytes.size() > maiorImagemDaPrevia) co_return std::nullopt;
    const bool sensivel = opcoes.sensivel;
    // A sensitive image gets no folder at all, matching the branch below that writes nothing.
    const QString pasta = sensivel ? QString() : casa_lumora::pastaLocalDaBiblioteca(u"ferramentas"_s);
    // Captures copies, as the work runs on another thread while this coroutine is suspended.
    auto trabalho = [bytes, mime, sensivel, pasta, fonte = opcoes.fonte]() -> std::optional<MidiaDaAcao> {
        // Making the thumbnail first also proves that the bytes decode, so nothing is written for
        // a broken image.
        const auto mini = miniaturaPng(bytes);
        if (!mini) return std::nullopt;
        MidiaDaAcao m;
        m.mime = mime;
        if (sensivel) {
            // Sensitive images never touch the disk.
            m.fonte = "data:"_L1 + mime + ";base64,"_L1 + QString::fromLatin1(bytes.toBase64());
            m.miniatura = "data:image/png;base64,"_L1 + QString::fromLatin1(mini->toBase64());
            m.sensivel = true;
            m.efemera = true;
            return m;
        }
        const QString extensao = mime == "image/png"_L1    ? u"png"_s
                                 : mime == "image/webp"_L1 ? u"webp"_s
                                 : mime == "image/gif"_L1  ? u"gif"_s
                                                           : u"jpg"_s;
        // The hash of the content names both files, so the same image prepared twice reuses them.
        const QString h =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        const QDir dir(pasta);
        m.fonte = fonte;
        // With a source given by the caller, only the thumbnail is written and the original is
        // referred to where it is.
        if (fonte.isEmpty()) {
            m.fonte = dir.filePath(h + u'.' + extensao);
            if (!gravarSeFaltar(m.fonte, bytes)) return std::nullopt;
        }
        m.miniatura = dir.filePath(h + "-mini.png"_L1);
        if (!gravarSeFaltar(m.miniatura, *mini)) return std::nullopt;
        return m;
    };
    std::optional<MidiaDaAcao> m;
    try {
        // An exception thrown in the worker comes out at this wait, where it becomes an empty
        // answer.
        m = co_await QtConcurrent::run(trabalho);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!m) co_return std::nullopt;
    m->nome = opcoes.nome;
    m->origem = opcoes.origem;
    co_return m;
}

QList<MidiaDaAcao> midiasEstruturadas(const Json& valor) {
    QList<MidiaDaAcao> lista;
    const Json* midias = valor.is_object() ? json::campo(valor, "midias") : nullptr;
    if (!midias || !midias->is_array()) return lista;
    int lidas = 0;
    for (const Json& e : *midias) {
        // Counts entries read, not kept: if the first 24 of 30 are refused, the list is empty even
        // if the rest are good.
        if (lidas++ >= models::maximoDeMidiasPorAcao) break;
        auto m = MidiaDaAcao::fromJson(e);
        if (!m || !webOuPrivada(m->fonte)) continue;
        // A bad thumbnail or origin costs only that field, whereas a bad source drops the whole
        // medium.
        if (!webOuPrivada(m->miniatura)) m->miniatura.clear();
        if (!enderecoDaWeb(m->origem)) m->origem.clear();
        lista << *m;
    }
    return models::protegerMidiasDaAcao(lista);
}

QCoro::Task<QList<MidiaDaAcao>> prepararMidiasDaFerramenta(RespostaFerramenta resposta) {
    // A cheap first filter before decoding: this many Base64 characters hold up to 28,311,552
    // bytes, so the exact limit of 26,214,400 is still checked in guardarPreviaDaAcao.
    constexpr qsizetype kMaiorBase64 = 37'748'736;
    QList<MidiaDaAcao> midias = resposta.midias;
    const QString origem = origemDoDetalhe(resposta.detalhe);
    bool sensivel = resposta.nome == u"ver_aparelho" || resposta.nome == u"controlar_aparelho";
    try {
        const Json texto = json::ler(resposta.saida.toStdString());
        if (texto.is_object()) {
            if (!sensivel) {
                const Json* a = json::campo(texto, "sensitive");
                const Json* b = json::campo(texto, "sensivel");
                sensivel =
                    (a && a->is_boolean() && a->get<bool>()) || (b && b->is_boolean() && b->get<bool>());
            }
            midias << midiasEstruturadas(texto);
        }
    } catch (...) {
    }
    // One sensitive or ephemeral medium sends all the images of this result inline, so none of
    // them is written to disk.
    const bool emLinha = sensivel || std::any_of(midias.cbegin(), midias.cend(), [](const MidiaDaAcao& m) {
                             return m.sensivel || m.efemera;
                         });
    // Looks at the tool's own media, not the joined list: media found in the JSON do not stop the
    // images from getting previews.
    if (resposta.midias.isEmpty()) {
        int tomadas = 0;
        qsizetype caracteres = 0;
        const QList<ImagemB64> imagens = resposta.imagens.mid(0, models::maximoDeMidiasPorAcao);
        for (const ImagemB64& imagem : imagens) {
            // An image over this size is left out without a placeholder, inline or not.
            if (imagem.b64.size() > kMaiorBase64) continue;
            if (emLinha) {
                // An image that does not fit is skipped, but later ones may still fit: with
                // 5,000,000, 4,000,000 and 3,000,000 characters the second would reach 9,000,000
                // and becomes a placeholder, while the third reaches 8,000,000 and is taken.
                if (tomadas >= 4 || caracteres + imagem.b64.size() > maximoDeCaracteresDasCapturas) {
                    midias << marcadorDe(imagem.mime, resposta.rotulo, origem);
                    continue;
                }
                // The slot is used before decoding, so an image that turns out unreadable still
                // counts.
                ++tomadas;
                caracteres += imagem.b64.size();
            }
            const auto bytes =
                QByteArray::fromBase64Encoding(imagem.b64, QByteArray::AbortOnBase64DecodingErrors);
            if (!bytes || bytes.decoded.isEmpty()) continue;
            OpcoesDaPrevia opcoes;
            opcoes.nome = resposta.rotulo;
            opcoes.origem = origem;
            opcoes.sensivel = emLinha;
            const QByteArray dados = bytes.decoded;
            const QString mime = imagem.mime;
            if (auto previa = co_await guardarPreviaDaAcao(dados, mime, opcoes)) midias << *previa;
        }
    }
    // Runs before duplicates are removed, so it sees every copy of a source.
    midias = models::protegerMidiasDaAcao(midias);
    QList<MidiaDaAcao> fica;
    QSet<QString> fontes;
    for (const MidiaDaAcao& m : midias) {
        if (fica.size() >= models::maximoDeMidiasPorAcao) break;
        // An empty source is compared like any other, so only the first of several placeholders
        // stays.
        if (fontes.contains(m.fonte)) continue;
        fontes.insert(m.fonte);
        fica << m;
    }
    // Last, so that it also reaches the tool's own media and those from the JSON answer.
    if (sensivel)
        for (MidiaDaAcao& m : fica)
            m.sensivel = true;
    co_return fica;
}

QList<MidiaDaAcao> midiasDoServidor(const QList<MidiaDaAcao>& midias) {
    QList<MidiaDaAcao> fica;
    for (MidiaDaAcao m : midias) {
        if (!referenciaDoServidor(m.fonte)) continue;
        // An empty thumbnail is allowed; one that points elsewhere is cleared and the medium
        // stays.
        if (!m.miniatura.isEmpty() && !referenciaDoServidor(m.miniatura)) m.miniatura.clear();
        fica << m;
    }
    return fica;
}

QList<MidiaDaAcao> primeiraDeCadaFonte(const QList<MidiaDaAcao>& midias) {
    QList<MidiaDaAcao> fica;
    QSet<QString> fontes;
    for (const MidiaDaAcao& m : midias) {
        // The limit counts media kept, so repeated sources do not use it up.
        if (fica.size() >= models::maximoDeMidiasPorAcao) break;
        if (fontes.contains(m.fonte)) continue;
        fontes.insert(m.fonte);
        fica << m;
    }
    return models::protegerMidiasDaAcao(fica);
}

QList<AcaoDaIa> limitarCapturasTemporarias(const QList<AcaoDaIa>& acoes) {
    QList<AcaoDaIa> resultado = acoes;
    int ficaram = 0;
    qsizetype caracteres = 0;
    // Goes backwards so the newest captures claim the allowance first. The counters run across all
    // actions, not per action.
    for (qsizetype i = resultado.size() - 1; i >= 0; --i) {
        QList<MidiaDaAcao> midias = resultado[i].midias();
        bool trocou = false;
        for (qsizetype k = midias.size() - 1; k >= 0; --k) {
            const MidiaDaAcao& m = midias[k];
            // A placeholder has no "data:" source, so a second pass leaves it alone and does not
            // count it.
            if (!m.efemera || !m.fonte.startsWith(u"data:")) continue;
            const qsizetype tamanho = m.fonte.size() + m.miniatura.size();
            // Both limits must hold. Newest first, sizes of 6,000,000, 3,000,000 and 2,000,000
            // keep the first, replace the second (9,000,000 in total) and keep the third
            // (8,000,000).
            if (ficaram < maximoDeCapturasNaResposta &&
                caracteres + tamanho <= maximoDeCaracteresDasCapturas) {
                ++ficaram;
                caracteres += tamanho;
                continue;
            }
            // Built in full before the assignment, because m refers to the very element being
            // replaced.
            MidiaDaAcao marcador;
            marcador.mime = m.mime;
            marcador.nome = m.nome;
            marcador.origem = m.origem;
            marcador.sensivel = true;
            marcador.efemera = true;
            midias[k] = marcador;
            trocou = true;
        }
        // Only an action that lost a capture is rebuilt; the others are returned as they came.
        if (trocou) resultado[i] = resultado[i].comMidias(midias);
    }
    return resultado;
}

} // namespace midias_ferramenta
