/*
 * Runs one image generation on the given transport, either as a plain call or as one whose status
 * messages are filtered before they reach the caller.
 */
#include "core/ferramentas/geracao_midia.h"

namespace geracao_midia {

QCoro::Task<ImagemGerada> gerarImagemObservavel(std::function<void(const Json&)> aoStatus, QString apiKey,
                                                bool querProgresso, QString modelo, QString descricao,
                                                ProviderProfile perfil, QString tamanho,
                                                OpenAiCompat& transporte) {
    if (!querProgresso) {
        ImagemGerada imagem =
            co_await transporte.gerarImagem(std::move(apiKey), std::move(modelo), std::move(descricao),
                                            std::move(perfil), std::move(tamanho));
        co_return imagem;
    }
    // The transport may report statuses of other kinds or from other sources, and those are
    // dropped here. An empty `aoStatus` is allowed: the image is still made and nothing is
    // reported.
    OpenAiCompat::AoProgressoDaImagem filtro = [aoStatus = std::move(aoStatus)](const Json& status) {
        if (json::qs(status.value("kind", Json())) == u"image" &&
            json::qs(status.value("provenance", Json())) == u"house_gpu" && aoStatus)
            aoStatus(status);
    };
    // The filter now owns `aoStatus`, so the callback lives as long as the transport keeps the
    // filter.
    ImagemGerada imagem = co_await transporte.gerarImagemComProgresso(std::move(filtro), std::move(apiKey),
                                                                      std::move(modelo), std::move(descricao),
                                                                      std::move(perfil), std::move(tamanho));
    co_return imagem;
}

} // namespace geracao_midia
