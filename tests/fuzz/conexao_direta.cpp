// An HTTP answer as a server sends it, read by the direct connection's parser: once whole, once
// cut into reads where the fuzzer says (the first byte sets their size). Where the reads are cut
// changes nothing: both readings agree on the status, the body, the end and the failure; and the
// body is never longer than the bytes that came.
#include "alvo_fuzz.h"
#include "core/rede/conexao_direta.h"

LUMORA_INICIO_FUZZ

namespace {

struct Leitura {
    int status = 0;
    QByteArray corpo;
    bool terminou = false;
    QNetworkReply::NetworkError erro = QNetworkReply::NoError;
};

Leitura ler(const QByteArray& resposta, qsizetype passo) {
    transport::ConexaoDireta c(transport::ConexaoDireta::Pedido{QUrl(QStringLiteral("http://127.0.0.1/x"))});
    Leitura l;
    for (qsizetype i = 0; i < resposta.size() && !c.terminou(); i += passo) {
        c.lerParaTeste(resposta.mid(i, passo));
        // The reader takes what came as it comes, as the stream's reader does.
        l.corpo += c.tomar(resposta.size() + 1);
    }
    l.corpo += c.tomar(resposta.size() + 1);
    l.status = c.status();
    l.terminou = c.terminou();
    l.erro = c.erro();
    return l;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho < 1) return 0;
    const qsizetype passo = qsizetype(dados[0] % 64) + 1;
    const QByteArray resposta = alvo_fuzz::bytes(dados + 1, tamanho - 1);
    const Leitura inteira = ler(resposta, qMax<qsizetype>(1, resposta.size()));
    const Leitura cortada = ler(resposta, passo);
    if (inteira.corpo.size() > resposta.size()) __builtin_trap();
    if (inteira.erro != cortada.erro || inteira.status != cortada.status || inteira.corpo != cortada.corpo ||
        inteira.terminou != cortada.terminou)
        __builtin_trap();
    return 0;
}
