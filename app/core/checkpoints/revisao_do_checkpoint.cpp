#include "core/checkpoints/revisao_do_checkpoint.h"

#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"

#include <QCryptographicHash>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

QString mensagemDe(const std::exception& e) {
    if (const auto* estado = dynamic_cast<const ErroDeEstado*>(&e)) return estado->mensagem();
    if (const auto* argumento = dynamic_cast<const ErroDeArgumento*>(&e)) return argumento->mensagem();
    if (const auto* limite = dynamic_cast<const LeituraDoCheckpointExcedida*>(&e)) return limite->mensagem();
    if (dynamic_cast<const json::ErroDeFormato*>(&e))
        return QString::fromUtf8(e.what()).remove(0, int(qstrlen("FormatException: ")));
    return QString::fromUtf8(e.what());
}

[[noreturn]] void falhar(const char16_t* texto) {
    throw ErroDeEstado(idioma::t(QString::fromUtf16(texto)));
}

// The state the checkpoint expects `caminho` to hold now, and its mode.
QString esperadoAtual(const ArquivoDoCheckpoint& a) {
    return a.restaurado ? a.estadoAntes() : a.hashDepois;
}
std::optional<int> modoEsperadoAtual(const ArquivoDoCheckpoint& a) {
    return a.restaurado ? a.modoAntesPosix : a.modoDepoisPosix;
}
std::optional<int> modoDoDestino(const ArquivoDoCheckpoint& a) {
    return a.modoAntesPosix ? a.modoAntesPosix : a.modoDepoisPosix;
}

const HunkDoDiff* hunkDe(const std::optional<DiffProfissional>& diff, int id) {
    if (!diff) return nullptr;
    for (const HunkDoDiff& h : diff->hunks)
        if (h.id == id) return &h;
    return nullptr;
}

QString juntar(const QList<QString>& linhas, qsizetype de, qsizetype n) {
    QString r;
    for (qsizetype i = de; i < de + n; ++i)
        r += linhas[i];
    return r;
}

bool todosAceitos(const DiffProfissional& diff, const QStringList& chaves) {
    return std::all_of(diff.hunks.begin(), diff.hunks.end(), [&](const HunkDoDiff& h) {
        return chaves.contains(RevisaoDoCheckpoint::chaveDoTrecho(h));
    });
}

} // namespace

QString RevisaoDoCheckpoint::sha256(const QByteArray& bytes) {
    return Checkpoints::hash(bytes);
}

std::optional<QString> RevisaoDoCheckpoint::textoUtf8(const QByteArray& bytes) {
    if (bytes.contains('\0')) return std::nullopt;
    QStringDecoder decodificador(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = decodificador.decode(bytes);
    if (decodificador.hasError()) return std::nullopt;
    // The decoder drops a leading byte-order mark; keeping it lets the text encode back.
    if (bytes.startsWith("\xEF\xBB\xBF") && !texto.startsWith(QChar(0xFEFF))) texto.prepend(QChar(0xFEFF));
    return texto;
}

QString RevisaoDoCheckpoint::chaveDoTrecho(const HunkDoDiff& h) {
    Json antigas = Json::array(), novas = Json::array();
    for (const QString& l : h.linhasAntigas)
        antigas.push_back(json::js(l));
    for (const QString& l : h.linhasNovas)
        novas.push_back(json::js(l));
    const Json chave = Json::array({h.inicioAntigo, antigas, novas});
    return sha256(QByteArray::fromStdString(chave.dump()));
}

QString RevisaoDoCheckpoint::esperadoDestino(const ArquivoDoCheckpoint& a) {
    return a.hashDestinoDepois.isEmpty() ? a.estadoAntes() : a.hashDestinoDepois;
}

QCoro::Task<ArquivoParaRevisao> RevisaoDoCheckpoint::revisar(AcessoAosArquivos acesso, ArquivoDoCheckpoint a) {
    ArquivoParaRevisao r;
    r.arquivo = a;
    const EstadoDoArquivo atual = co_await Checkpoints::lerAtual(acesso, a.caminho);
    bool mudou = Checkpoints::hashEstado(atual) != esperadoAtual(a);
    if (!mudou && atual.existe && modoEsperadoAtual(a)) {
        const std::optional<int> m = co_await Checkpoints::modoAtual(acesso, a.caminho);
        mudou = m && *m != *modoEsperadoAtual(a);
    }
    if (!mudou && !a.caminhoDestino.isEmpty()) {
        const EstadoDoArquivo destino = co_await Checkpoints::lerAtual(acesso, a.caminhoDestino);
        mudou = Checkpoints::hashEstado(destino) != esperadoDestino(a);
        if (!mudou && destino.existe && modoDoDestino(a)) {
            const std::optional<int> m = co_await Checkpoints::modoAtual(acesso, a.caminhoDestino);
            mudou = m && *m != *modoDoDestino(a);
        }
    }
    r.bytesDepois = atual.bytes.size();
    QByteArray bytesAntes;
    try {
        bytesAntes = Checkpoints::antes(a);
    } catch (const std::exception& e) {
        Checkpoints::validarContexto(acesso);
        r.binario = r.conflito = true;
        r.aviso = mensagemDe(e);
        co_return r;
    }
    r.bytesAntes = bytesAntes.size();
    r.conflito = mudou;
    if (mudou) r.aviso = idioma::t(u"O arquivo mudou depois deste turno."_s);
    const auto textoAntes = textoUtf8(bytesAntes);
    const auto textoDepois = textoUtf8(atual.bytes);
    if (!textoAntes || !textoDepois) {
        r.binario = true;
        co_return r;
    }
    r.diff = DiffProfissional::criar(*textoAntes, *textoDepois);
    r.textoAtual = *textoDepois;
    co_return r;
}

QCoro::Task<QString> RevisaoDoCheckpoint::aceitar(AcessoAosArquivos acesso, ArquivoDoCheckpoint& a) {
    std::function<QCoro::Task<QString>()> acao = [&acesso, &a]() -> QCoro::Task<QString> {
        if (a.restaurado) falhar(u"Esta alteração já foi desfeita.");
        Checkpoints::antes(a);
        const EstadoDoArquivo atual = co_await Checkpoints::lerAtual(acesso, a.caminho);
        if (Checkpoints::hashEstado(atual) != a.hashDepois) falhar(u"O arquivo mudou depois deste turno. Revise novamente.");
        if (a.modoDepoisPosix) co_await Checkpoints::conferirModo(acesso, a.caminho, a.modoDepoisPosix);
        const QString destino = a.caminhoDestino.trimmed();
        if (!destino.isEmpty() && !Checkpoints::mesmoCaminho(destino, a.caminho)) {
            const QString esperado = esperadoDestino(a);
            const EstadoDoArquivo noDestino = co_await Checkpoints::lerAtual(acesso, destino);
            if (Checkpoints::hashEstado(noDestino) != esperado)
                falhar(u"O destino mudou depois deste turno. Nada foi gravado.");
            if (!atual.existe) {
                if (noDestino.existe) co_await Checkpoints::removerAtual(acesso, destino, esperado, a.modoAntesPosix);
            } else {
                co_await Checkpoints::gravarAtual(acesso, destino, atual.bytes, esperado, a.modoAntesPosix,
                                                  a.modoDepoisPosix);
            }
            const EstadoDoArquivo confirmado = co_await Checkpoints::lerAtual(acesso, destino);
            if (Checkpoints::hashEstado(confirmado) != a.hashDepois)
                falhar(u"O destino não confirmou o conteúdo revisado.");
            a.caminho = destino;
            a.caminhoDestino.clear();
            a.hashDestinoDepois.clear();
        }
        Checkpoints::validarContexto(acesso);
        a.revisao = u"aceita"_s;
        a.erro.clear();
        // A copy: GCC 12 moves a member named in co_return (see core/base/gcc12.h).
        const QString final = a.caminho;
        co_return final;
    };
    co_return co_await Checkpoints::exclusivo<QString>(std::move(acao));
}

QCoro::Task<> RevisaoDoCheckpoint::aceitarTodos(AcessoAosArquivos acesso, CheckpointDoTurno& c) {
    std::function<QCoro::Task<>()> acao = [&acesso, &c]() -> QCoro::Task<> {
        QList<qsizetype> pendentes;
        for (qsizetype i = 0; i < c.arquivos.size(); ++i)
            if (c.arquivos[i].mudou() && !c.arquivos[i].restaurado) pendentes << i;
        QList<TrocaDoCheckpoint> trocas;
        QHash<QString, int> modosAlvo, modosAtuais;
        QStringList recebem;
        QList<QPair<QString, QString>> conferir;
        for (qsizetype i : pendentes) {
            const ArquivoDoCheckpoint& a = c.arquivos[i];
            const ArquivoParaRevisao revisao = co_await revisar(acesso, a);
            const QString recebe = a.caminhoDestino.isEmpty() ? a.caminho : a.caminhoDestino;
            const QString id = Checkpoints::identidadeDoCaminho(recebe);
            if (revisao.conflito || recebem.contains(id))
                falhar(u"O lote contém arquivo alterado, repetido ou checkpoint expirado. Nada foi aceito.");
            recebem << id;
            conferir << qMakePair(a.caminho, a.hashDepois);
            if (a.caminhoDestino.isEmpty()) continue;
            const EstadoDoArquivo destino = co_await Checkpoints::lerAtual(acesso, a.caminhoDestino);
            if (Checkpoints::hashEstado(destino) != esperadoDestino(a))
                falhar(u"O destino mudou depois deste turno. Nada foi gravado.");
            const EstadoDoArquivo area = co_await Checkpoints::lerAtual(acesso, a.caminho);
            if (Checkpoints::hashEstado(area) != a.hashDepois)
                falhar(u"O arquivo mudou depois deste turno. Revise novamente.");
            trocas << TrocaDoCheckpoint{a.caminhoDestino, destino, area};
            if (a.modoDepoisPosix) modosAlvo.insert(a.caminhoDestino, *a.modoDepoisPosix);
            if (a.modoAntesPosix && destino.existe) modosAtuais.insert(a.caminhoDestino, *a.modoAntesPosix);
        }
        std::optional<QHash<QString, int>> alvos;
        if (!modosAlvo.isEmpty()) alvos = modosAlvo;
        const std::function<QCoro::Task<>(QString)> nada;
        try {
            co_await Checkpoints::aplicarTrocas(acesso, trocas, modosAtuais, alvos, nada, conferir);
        } catch (...) {
            Checkpoints::validarContexto(acesso);
            c.estado = u"parcial"_s;
            throw;
        }
        Checkpoints::validarContexto(acesso);
        for (qsizetype i : pendentes) {
            ArquivoDoCheckpoint& a = c.arquivos[i];
            if (!a.caminhoDestino.isEmpty()) {
                a.caminho = a.caminhoDestino;
                a.caminhoDestino.clear();
                a.hashDestinoDepois.clear();
            }
            a.revisao = u"aceita"_s;
            a.erro.clear();
        }
    };
    co_await Checkpoints::exclusivo<void>(std::move(acao));
}

QByteArray RevisaoDoCheckpoint::reconstruirAceitos(const QByteArray& antes, const DiffProfissional& diff,
                                                   const QStringList& aceitos) {
    const std::optional<QString> texto = textoUtf8(antes);
    if (!texto) falhar(u"O trecho já não existe.");
    QList<QString> linhas = DiffProfissional::linhas(*texto);
    QStringList chaves;
    for (const HunkDoDiff& h : diff.hunks)
        chaves << chaveDoTrecho(h);
    for (const QString& k : aceitos)
        if (!chaves.contains(k)) falhar(u"O trecho já não existe.");
    for (qsizetype i = diff.hunks.size() - 1; i >= 0; --i) {
        const HunkDoDiff& h = diff.hunks[i];
        if (!aceitos.contains(chaves[i])) continue;
        const qsizetype o = h.inicioAntigo;
        const qsizetype m = h.linhasAntigas.size();
        if (o < 0 || linhas.size() < o + m) falhar(u"O trecho já não existe.");
        if (juntar(linhas, o, m).toUtf8() != juntar(h.linhasAntigas, 0, m).toUtf8()) falhar(u"O trecho já não existe.");
        linhas.remove(o, m);
        for (qsizetype j = 0; j < h.linhasNovas.size(); ++j)
            linhas.insert(o + j, h.linhasNovas[j]);
    }
    const QByteArray bytes = juntar(linhas, 0, linhas.size()).toUtf8();
    if (bytes.size() > Checkpoints::kLimiteDeBytes) throw LeituraDoCheckpointExcedida();
    return bytes;
}

bool RevisaoDoCheckpoint::destinoDeveExistir(const ArquivoDoCheckpoint& a, const DiffProfissional& diff,
                                             const QStringList& aceitos) {
    if (a.hashDepois == u"-" && !aceitos.isEmpty() && todosAceitos(diff, aceitos)) return false;
    if (!a.existia && aceitos.isEmpty()) return false;
    return true;
}

void RevisaoDoCheckpoint::conferirAceitosDoDestino(const ArquivoDoCheckpoint& a, const QByteArray& antes,
                                                   const DiffProfissional& diff) {
    const EstadoDoArquivo esperado{reconstruirAceitos(antes, diff, a.trechosAceitos),
                                   destinoDeveExistir(a, diff, a.trechosAceitos)};
    if (Checkpoints::hashEstado(esperado) != esperadoDestino(a))
        falhar(u"O arquivo mudou depois deste turno. Revise novamente.");
}

QCoro::Task<> RevisaoDoCheckpoint::aceitarHunk(AcessoAosArquivos acesso, ArquivoDoCheckpoint& a, int hunkId) {
    std::function<QCoro::Task<>()> acao = [&acesso, &a, hunkId]() -> QCoro::Task<> {
        if (a.restaurado) falhar(u"Esta alteração já foi desfeita.");
        const ArquivoParaRevisao revisao = co_await revisar(acesso, a);
        if (revisao.conflito) falhar(u"O arquivo mudou depois deste turno. Revise novamente.");
        const HunkDoDiff* hunk = hunkDe(revisao.diff, hunkId);
        if (!hunk) falhar(u"O trecho já não existe.");
        QStringList chaves = a.trechosAceitos;
        if (const QString k = chaveDoTrecho(*hunk); !chaves.contains(k)) chaves << k;
        if (!a.caminhoDestino.isEmpty()) {
            const QByteArray antes = Checkpoints::antes(a);
            conferirAceitosDoDestino(a, antes, *revisao.diff);
            const QByteArray reconstruido = reconstruirAceitos(antes, *revisao.diff, chaves);
            const EstadoDoArquivo destino = co_await Checkpoints::lerAtual(acesso, a.caminhoDestino);
            if (Checkpoints::hashEstado(destino) != esperadoDestino(a))
                falhar(u"O destino mudou depois deste turno. Nada foi gravado.");
            const EstadoDoArquivo alvo{reconstruido, destinoDeveExistir(a, *revisao.diff, chaves)};
            std::optional<QHash<QString, int>> modosAlvo;
            if (const auto m = modoDoDestino(a)) modosAlvo = QHash<QString, int>{{a.caminhoDestino, *m}};
            QHash<QString, int> modosAtuais;
            if (a.modoAntesPosix && destino.existe) modosAtuais.insert(a.caminhoDestino, *a.modoAntesPosix);
            // Named first (see core/base/gcc12.h).
            const QList<TrocaDoCheckpoint> trocas{TrocaDoCheckpoint{a.caminhoDestino, destino, alvo}};
            const QList<QPair<QString, QString>> conferir{qMakePair(a.caminho, a.hashDepois)};
            const std::function<QCoro::Task<>(QString)> nada;
            co_await Checkpoints::aplicarTrocas(acesso, trocas, modosAtuais, modosAlvo, nada, conferir);
            Checkpoints::validarContexto(acesso);
            a.hashDestinoDepois = Checkpoints::hashEstado(alvo);
        }
        Checkpoints::validarContexto(acesso);
        a.trechosAceitos = chaves;
        const bool todos = todosAceitos(*revisao.diff, chaves);
        a.revisao = todos ? u"aceita"_s : u"parcial"_s;
        // Every hunk of an area file accepted: its destination now holds exactly what the turn
        // left in the area, so the entry names the real file, as accepting the whole file does.
        if (todos && !a.caminhoDestino.isEmpty() && a.hashDestinoDepois == a.hashDepois) {
            a.caminho = a.caminhoDestino;
            a.caminhoDestino.clear();
            a.hashDestinoDepois.clear();
        } else if (!a.caminhoDestino.isEmpty()) {
            a.revisao = u"parcial"_s;
        }
        a.erro.clear();
    };
    co_await Checkpoints::exclusivo<void>(std::move(acao));
}

QCoro::Task<ResultadoDeRestauracao> RevisaoDoCheckpoint::restaurarHunk(AcessoAosArquivos acesso,
                                                                       CheckpointDoTurno& c,
                                                                       ArquivoDoCheckpoint& a, int hunkId) {
    std::function<QCoro::Task<ResultadoDeRestauracao>()> acao =
        [&acesso, &c, &a, hunkId]() -> QCoro::Task<ResultadoDeRestauracao> {
        const ArquivoParaRevisao revisao = co_await revisar(acesso, a);
        if (revisao.conflito) co_return ResultadoDeRestauracao{{}, {a.caminho}, {}};
        if (revisao.binario || !revisao.diff)
            co_return ResultadoDeRestauracao{{}, {}, {a.caminho + u": arquivo binário não aceita hunk."_s}};
        const HunkDoDiff* hunk = hunkDe(revisao.diff, hunkId);
        if (!hunk) co_return ResultadoDeRestauracao{{}, {}, {a.caminho + u": o trecho já não existe."_s}};
        const QString chave = chaveDoTrecho(*hunk);
        QString falha;
        try {
            if (a.caminhoDestino.isEmpty()) {
                QStringList chaves;
                if (a.revisao == u"aceita")
                    for (const HunkDoDiff& h : revisao.diff->hunks)
                        chaves << chaveDoTrecho(h);
                else
                    chaves = a.trechosAceitos;
                const QString novoTexto = DiffProfissional::reverter(revisao.textoAtual, *hunk);
                const QByteArray novos = novoTexto.toUtf8();
                co_await Checkpoints::conferirAtual(acesso, a.caminho, a.hashDepois);
                if (a.existia || !novoTexto.isEmpty()) {
                    co_await Checkpoints::gravarAtual(acesso, a.caminho, novos, a.hashDepois, a.modoDepoisPosix,
                                                      a.modoDepoisPosix);
                    co_await Checkpoints::conferirAtual(acesso, a.caminho, Checkpoints::hash(novos));
                    Checkpoints::guardarDepois(c, a.caminho, novos);
                    const bool modosIguais =
                        !a.modoAntesPosix || !a.modoDepoisPosix || *a.modoAntesPosix == *a.modoDepoisPosix;
                    a.restaurado = a.existia && Checkpoints::hash(novos) == a.hashAntes && modosIguais;
                    a.revisao = a.restaurado ? u"rejeitada"_s : u"parcial"_s;
                } else {
                    co_await Checkpoints::removerAtual(acesso, a.caminho, a.hashDepois, std::nullopt);
                    co_await Checkpoints::conferirAtual(acesso, a.caminho, u"-"_s);
                    Checkpoints::guardarAusenciaDepois(c, a.caminho);
                    a.restaurado = true;
                    a.revisao = u"rejeitada"_s;
                }
                chaves.removeAll(chave);
                a.trechosAceitos = a.restaurado ? QStringList() : chaves;
                a.erro.clear();
            } else {
                const QByteArray antes = Checkpoints::antes(a);
                conferirAceitosDoDestino(a, antes, *revisao.diff);
                const QString novoTexto = DiffProfissional::reverter(revisao.textoAtual, *hunk);
                const QByteArray novos = novoTexto.toUtf8();
                const DiffProfissional novoDiff =
                    DiffProfissional::criar(*textoUtf8(antes), novoTexto);
                QStringList chaves = a.trechosAceitos;
                const bool eraAceito = chaves.contains(chave);
                chaves.removeAll(chave);
                const EstadoDoArquivo area = co_await Checkpoints::lerAtual(acesso, a.caminho);
                if (Checkpoints::hashEstado(area) != a.hashDepois)
                    falhar(u"O arquivo mudou depois deste turno. Revise novamente.");
                const EstadoDoArquivo novaArea{novos, a.existia || !novoTexto.isEmpty()};
                QList<TrocaDoCheckpoint> trocas{{a.caminho, area, novaArea}};
                std::optional<EstadoDoArquivo> novoDestino;
                if (eraAceito) {
                    const EstadoDoArquivo destino = co_await Checkpoints::lerAtual(acesso, a.caminhoDestino);
                    if (Checkpoints::hashEstado(destino) != esperadoDestino(a))
                        falhar(u"O destino mudou depois deste turno. Nada foi gravado.");
                    novoDestino = EstadoDoArquivo{reconstruirAceitos(antes, novoDiff, chaves),
                                                  destinoDeveExistir(a, novoDiff, chaves)};
                    trocas << TrocaDoCheckpoint{a.caminhoDestino, destino, *novoDestino};
                }
                QHash<QString, int> modos;
                if (a.modoDepoisPosix) modos.insert(a.caminho, *a.modoDepoisPosix);
                if (novoDestino && modoDoDestino(a)) modos.insert(a.caminhoDestino, *modoDoDestino(a));
                QHash<QString, int> atuais;
                for (const TrocaDoCheckpoint& t : trocas)
                    if (t.atual.existe && modos.contains(t.caminho)) atuais.insert(t.caminho, modos.value(t.caminho));
                std::optional<QHash<QString, int>> alvos;
                if (!modos.isEmpty()) alvos = modos;
                const std::function<QCoro::Task<>(QString)> nada;
                const QList<QPair<QString, QString>> nenhuma;
                co_await Checkpoints::aplicarTrocas(acesso, trocas, atuais, alvos, nada, nenhuma);
                Checkpoints::validarContexto(acesso);
                const QString novoHash = Checkpoints::hashEstado(novaArea);
                const bool modosIguais =
                    !a.modoAntesPosix || !a.modoDepoisPosix || *a.modoAntesPosix == *a.modoDepoisPosix;
                a.hashDepois = novoHash;
                if (novoDestino) a.hashDestinoDepois = Checkpoints::hashEstado(*novoDestino);
                a.trechosAceitos = chaves;
                a.restaurado = novoHash == a.estadoAntes() && modosIguais;
                a.revisao = a.restaurado ? u"rejeitada"_s : u"parcial"_s;
                a.erro.clear();
            }
            Checkpoints::atualizarEstadoDoTurno(c);
        } catch (const std::exception& e) {
            falha = mensagemDe(e);
        }
        if (!falha.isEmpty()) {
            Checkpoints::validarContexto(acesso);
            a.erro = falha;
            co_return ResultadoDeRestauracao{{}, {}, {a.caminho + u": "_s + falha}};
        }
        co_return ResultadoDeRestauracao{{a.caminho}, {}, {}};
    };
    co_return co_await Checkpoints::exclusivo<ResultadoDeRestauracao>(std::move(acao));
}
